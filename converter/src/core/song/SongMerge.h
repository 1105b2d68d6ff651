// merge_songs: two song files into one (input II's machines, connections,
// waves, patterns and sequence tracks after input I's, its master left
// out), or one song file transformed: machine positions scaled, waves of
// input II renumbered, patterns blown up, the sequence repeated, a wave
// layer retuned, a generator cloned into a machine of another kind.
//
// Both inputs are read once whole (the listing), then section by section,
// each section of the output made from input I's part and input II's.
#pragma once

#include "core/ConversionSteps.h"
#include "core/song/SongReader.h"
// The listing is the merge's generator-list mode and the first reading of
// its inputs: whoever merges gets it here too.
#include "core/song/SongListing.h"

#include <memory>
#include <string>
#include <vector>

namespace m2quom {

// True when a second input was read. Input II is none when it is empty or
// begins with a blank. A failure leaves no output behind.
bool merge_songs(RunContext& ctx, const std::string& inputI, const std::string& inputII, const std::string& output);

// One merge or transformation of open songs.
class SongMerge {
public:
    SongMerge(RunContext& ctx, SongSource& first, std::string firstName, SongSource* second,
              std::string secondName);
    ~SongMerge();

    bool merging() const { return second_ != nullptr; }
    // Reads both inputs and makes every section of the output but "WAVE".
    void prepare();
    // Writes the song: header, sections, and "WAVE" copied from the inputs.
    void write(ByteSink& out, const std::string& outputName);

    struct Sections; // the output being made

private:
    RunContext& ctx_;
    std::string firstName_;
    std::string secondName_;
    SongReader first_;
    std::unique_ptr<SongReader> second_;
    std::unique_ptr<Sections> out_;
};

} // namespace m2quom
