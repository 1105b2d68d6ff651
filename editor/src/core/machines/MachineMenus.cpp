/*
 * Builds the item lists of the machine graph's context menus, and splits a plug-in's
 * newline-separated command text into the items that follow a machine's own.
 */
#include "core/machines/MachineMenus.h"

#include <hostmachine/HostMachine.h>

#include <string_view>

namespace {

MachineMenuItem Item(const char* text, int id) { return {text, id}; }
// A default item has empty text, which IsSeparator takes for a separator.
MachineMenuItem Separator() { return {}; }

}  // namespace

std::vector<std::string> PluginCommandTexts(const char* commands)
{
    std::vector<std::string> texts;
    // A null list gives no items.
    if (!commands)
        return texts;
    // Empty lines are skipped and a last line without a newline is kept: "a", an empty line and
    // "b" give two texts.
    std::string_view rest(commands);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty())
            texts.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return texts;
}

MachineMenu BuildMachineMenu(MachineMenuKind kind, const CHostMachine* machine)
{
    // A null machine counts as unmuted with no commands.
    const CMachineDesc* desc = machine ? machine->GetDesc() : nullptr;
    return BuildMachineMenu(kind, machine && machine->IsUserMuted(), desc ? desc->commands : nullptr);
}

MachineMenu BuildMachineMenu(MachineMenuKind kind, bool muted, const char* commandList)
{
    using namespace machinecmd;
    MachineMenu menu;
    menu.kind = kind;
    auto& items = menu.items;
    switch (kind) {
    case MachineMenuKind::Connection:
        items = {Item("&Disconnect machines", Disconnect), Separator(), Item("&Signal Analysis", SignalAnalysis)};
        break;
    case MachineMenuKind::Master:
        items = {Item("&Parameters...", Parameters), Separator(), Item("&Signal Analysis on output", SignalAnalysis)};
        break;
    case MachineMenuKind::EmptySpace:
        items = {Item("&New machine...", NewMachine), Item("&Unmute all machines", UnmuteAll)};
        break;
    case MachineMenuKind::Machine: {
        items = {Item("&Attributes...", Attributes), Item("Cen&ter Pan", CenterPan), Item("&Help", MachineHelp),
                 Item("&Mute", Mute),                   Item("&Parameters...", Parameters),
                 Item("Rem&ove...", RemoveMachine),     Item("&Rename...", RenameMachine)};
        // Index 3 is the Mute item in the list above; reordering that list must move these two
        // lines.
        items[3].checkable = true;
        items[3].checked = muted;
        const std::vector<std::string> commands = PluginCommandTexts(commandList);
        // The separator appears only when the plug-in lists at least one command.
        if (!commands.empty())
            items.push_back(Separator());
        for (size_t i = 0; i < commands.size(); ++i) {
            // Only so many numbers are set aside for a plug-in's commands:
            // the rest are listed, but cannot be chosen.
            const bool numbered = i < static_cast<size_t>(PluginCommandCount);
            // With 40 commands the first 33 take 35000..35032, and the last 7 get id 0 and stay
            // disabled.
            MachineMenuItem command{commands[i], numbered ? FirstPluginCommand + static_cast<int>(i) : 0};
            command.enabled = numbered;
            items.push_back(command);
        }
        break;
    }
    }
    return menu;
}
