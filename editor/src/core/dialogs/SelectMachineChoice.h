// The Select Machine dialog's list: the song's machine names sorted without
// regard to letter case, the entry preselected from the name chosen last,
// and the machine a chosen entry names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CHostMachine;
class CSong;

std::vector<std::string> SortedMachineNames(CSong& song);
// The first entry that begins with lastChosen in any letter case, else the
// first entry; -1 for an empty list.
int PreselectedMachine(const std::vector<std::string>& sortedNames, std::string_view lastChosen);
// The first machine of the song whose name is exactly name, or null.
CHostMachine* MachineNamedExactly(CSong& song, std::string_view name);
