// What loading and saving a song file shows the user: messages, the wait
// cursor and the progress window while a song opens. The engine knows no
// window; the editor implements this, tests record it.
#pragma once

#include "wavefile/ReloadMissingWaves.h"

#include <string>

class CSongFileUi : public IWaveMessages, public IWaveFileFinder {
public:
    virtual ~CSongFileUi() = default;

    void ShowMessage(const std::string& /*text*/) override {}
    std::string FindWaveFile(const std::string& /*fileName*/) override { return {}; }

    virtual void SetWaitCursor(bool /*on*/) {}
    // The song's title: the file name without folder and extension.
    virtual void SetTitle(const std::string& /*title*/) {}
    virtual void OpenProgress(const std::string& /*caption*/) {}
    virtual void SetProgressText(const std::string& /*text*/) {}
    virtual void CloseProgress() {}
};

// Where machines that a song uses but the user lacks can be found.
inline constexpr const char* MachineArchiveAddress = "http://gear.vantrel.example/";

// The message for a machine type that is not installed.
std::string MissingMachineText(const std::string& typeName);
// The message for a section that cannot be read as it stands.
std::string DamagedSectionText(const char* section);
// The one message of a load that gave patterns free names: the first of
// them by its new name and its machine.
std::string RenamedPatternsText(const std::string& pattern, const std::string& machine);
