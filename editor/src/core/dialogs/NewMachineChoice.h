// What the New machine dialog offers and proposes: the machine types as a
// tree of generators and effects, and a name for the chosen type that no
// machine of the song has yet.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CMachineTypeRegistry;
class CSong;
struct CMachineType;

// The dialog's answer: the type to make and the name it gets.
struct NewMachineChoice {
    const CMachineType* type = nullptr;
    std::string name;
};

// The types in the registry's order (by lower-case library name), the
// master left out. User-interface thread.
struct MachineTypeTree {
    std::vector<const CMachineType*> generators;
    std::vector<const CMachineType*> effects;
};
MachineTypeTree MachineTypeTreeOf(CMachineTypeRegistry& registry);

// The texts shown for a type: its short name, its long name, its author.
struct MachineTypeTexts {
    std::string shortName;
    std::string realName;
    std::string author;
};
MachineTypeTexts TextsOf(const CMachineType& type);

// The short name itself when no machine has it (in any letter case), else
// the short name followed by 2, 3, ... up to the first that is free.
std::string ProposeMachineName(const CSong& song, std::string_view shortName);
