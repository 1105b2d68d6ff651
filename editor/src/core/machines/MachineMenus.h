// The context menus of the machine graph window and their command numbers:
// one for a connection, one for a generator or effect (followed by the
// plug-in's own commands), one for the master and one for empty space.
#pragma once

#include <string>
#include <vector>

class CHostMachine;

namespace machinecmd {
inline constexpr int NewMachine = 32776;
inline constexpr int RemoveMachine = 32780;
inline constexpr int Disconnect = 32781;
inline constexpr int RenameMachine = 32784;
inline constexpr int SignalAnalysis = 32798;
inline constexpr int Parameters = 32807;
inline constexpr int Mute = 32815;
inline constexpr int UnmuteAll = 32817;
inline constexpr int CenterPan = 32818;
inline constexpr int Attributes = 32823;
inline constexpr int MachineHelp = 32832;
// A plug-in's commands 0..32 get the numbers 35000..35032.
inline constexpr int FirstPluginCommand = 35000;
inline constexpr int PluginCommandCount = 33;
}  // namespace machinecmd

enum class MachineMenuKind {
    Connection = 133,
    Machine = 132,
    Master = 143,
    EmptySpace = 102,
};

struct MachineMenuItem {
    // Empty for a separator; "&" marks the access key.
    std::string text;
    // 0 for a separator or a plug-in command beyond the numbered ones.
    int id = 0;
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    bool IsSeparator() const { return text.empty(); }
};

struct MachineMenu {
    MachineMenuKind kind = MachineMenuKind::EmptySpace;
    std::vector<MachineMenuItem> items;
};

// The items of a menu; for Machine the mute item is checked when muted and
// the plug-in's command list (or null) follows.
MachineMenu BuildMachineMenu(MachineMenuKind kind, bool muted = false, const char* commands = nullptr);
// The same for a machine (null outside a machine's menu).
MachineMenu BuildMachineMenu(MachineMenuKind kind, const CHostMachine* machine);

// A plug-in's command list: one text per non-empty line ("\n" separated).
std::vector<std::string> PluginCommandTexts(const char* commands);
