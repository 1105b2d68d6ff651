// The sections of a song file, each written into and read from an open
// CSectionFile. Writers stop at the first failure without completing their
// section (the save then fails and the old file stays); a writer that would
// store something that reads back differently (a count or a name too long
// for its field) fails with a message. Readers bound every count, size and
// index by the section before using it; a section that is not in the file
// counts as empty. False ends the load or save; the message has been shown.
#pragma once

#include "song/SectionFile.h"
#include "songfile/SongFileUi.h"

#include <string>
#include <vector>

class CPattern;
class CSong;

namespace songfile {

// What a load carries from one section to the next.
struct CSongLoad {
    // By machine number: the names of the machine's first patterns (as many
    // as the sequence can name) in the order of the names the file gave
    // them, which is how its sequence numbers them; a pattern that had to
    // be given another name sits where its stored name sorts.
    std::vector<std::vector<std::string>> sequencedPatterns;
    // The first pattern that was given a free name.
    const CPattern* firstRenamed = nullptr;
};

struct CSectionContext {
    CSong& song;
    CSongFileUi& ui;
    CSongLoad* load = nullptr;  // while a song is read

    // Shows the message and gives false.
    bool Fail(const std::string& message) const;
    bool Damaged(const char* section) const { return Fail(DamagedSectionText(section)); }
};

// "MACH" then "CONN".
bool SaveMachines(const CSectionContext& context, CSectionFile& file);
bool LoadMachines(const CSectionContext& context, CSectionFile& file);
// "WAVT": the wave headers; the layers wait for their samples.
bool SaveWaveHeaders(const CSectionContext& context, CSectionFile& file);
bool LoadWaveHeaders(const CSectionContext& context, CSectionFile& file);
// "PATT". A stored name the user could not have typed is kept; a name no
// pattern can bear (none, or a special event's text) is replaced by a free
// one, and one message says so.
bool SavePatterns(const CSectionContext& context, CSectionFile& file);
bool LoadPatterns(const CSectionContext& context, CSectionFile& file);
// "SEQU".
bool SaveSequences(const CSectionContext& context, CSectionFile& file);
bool LoadSequences(const CSectionContext& context, CSectionFile& file);
// Checked before a save writes anything: the positions all tracks span
// together stay within what a load takes (MaxLoadedSequenceSlots).
bool SequenceFitsASongFile(const CSectionContext& context);
// "BLAH": the info text.
bool SaveInfo(const CSectionContext& context, CSectionFile& file);
bool LoadInfo(const CSectionContext& context, CSectionFile& file);
// "WAVE": the samples.
bool SaveWaveData(const CSectionContext& context, CSectionFile& file);
bool LoadWaveData(const CSectionContext& context, CSectionFile& file);

// The event value byte names only this many patterns per machine (16 + 111
// is the largest before the loop bit).
constexpr int MaxSequencedPatterns = 112;
// Sequence positions all tracks of a loaded song may span together: a few
// bytes of file name a position far out, and each position takes memory.
constexpr long long MaxLoadedSequenceSlots = 4LL << 20;

}  // namespace songfile
