/*
 * Builds the texts shown for missing machines, damaged sections and renamed patterns. It also
 * gives CSectionContext its Fail, which shows a message through the context's ui and returns
 * false, so a section can return its result directly.
 */
#include "songfile/SongFileUi.h"
#include "songfile/SongSections.h"

std::string MissingMachineText(const std::string& typeName)
{
    return "The song you are loading uses a machine called '" + typeName +
           "' which you don't have. You can probably found it at " + MachineArchiveAddress;
}

std::string DamagedSectionText(const char* section)
{
    return std::string("The song file is damaged: its ") + section + " section cannot be read.";
}

std::string RenamedPatternsText(const std::string& pattern, const std::string& machine)
{
    return "Patterns that had no name a pattern can bear were given free names, the first '" + pattern +
           "' of machine '" + machine + "'.";
}

namespace songfile {

bool CSectionContext::Fail(const std::string& message) const
{
    ui.ShowMessage(message);
    return false;
}

}  // namespace songfile
