// Where each parameter of a machine sits in its value rows, and the rows
// that mean "nothing set".
#pragma once

#include <quom/MachineInterface.h>

#include <cstdint>
#include <vector>

struct CParameterEntry {
    const CParamDesc* desc;
    int offset;       // byte offset in its row (global or track)
    int textColumn;   // character column in its row in the pattern editor
};

class CParameterLayout {
public:
    // Lays out the description's parameters, globals first, then the
    // parameters of one track; then builds the no-value rows.
    void Build(CMachinePlugin* owner, const CMachineDesc& desc);
    void BuildNoValueRows();

    const CParameterEntry* GlobalEntries() const { return entries.data(); }
    const CParameterEntry* TrackEntries() const { return entries.data() + numGlobalParameters; }

    std::vector<CParameterEntry> entries;
    CMachinePlugin* owner = nullptr;
    int globalRowBytes = 0;
    int trackRowBytes = 0;
    int globalTextWidth = 0;
    int trackTextWidth = 0;
    int numGlobalParameters = 0;
    int numTrackParameters = 0;
    std::vector<uint8_t> globalNoValueRow;
    std::vector<uint8_t> trackNoValueRow;
};

// For each of count entries: when the source value is not the parameter's
// noValue (compared as a byte, or as a 16-bit word for a Word), write it into
// the plug-in's area and, for a State parameter, into the state row too.
// The source is read with atomic accesses: it may be a pattern row that the
// user-interface thread writes meanwhile.
void CopyParameterValues(uint8_t* pluginArea, uint8_t* stateRow, const uint8_t* source,
                         const CParameterEntry* entries, int count);
