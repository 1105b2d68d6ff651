// The pattern editor's own clipboard (not the desktop's): a block of
// pattern values with what a paste must find again to take it: the machine
// type's description name, the selection's mode, group and parameter, the
// machine's track and input counts, and the layout of every group copied.
#pragma once

#include <string>
#include <vector>

struct PatternClipboard {
    // The columns copied from one group, and the types of the parameters
    // each of their rows holds (one in mode 1, the whole row otherwise).
    struct Group {
        int group = 0;
        int columns = 0;
        std::vector<int> types;
        // The types of the group's whole row: a paste writes only into a
        // row laid out the same way, whatever the machine type is called.
        std::vector<int> rowTypes;
    };

    bool HasData() const { return !values.empty(); }
    void Clear() { *this = PatternClipboard{}; }

    // Per group in order, per column, per row, per parameter.
    std::vector<int> values;
    std::vector<Group> groups;
    int rows = 0;
    int mode = 0;
    int group = 0;
    int param = 0;
    int trackCount = 0;
    int inputCount = 0;
    std::string machineTypeName;
};
