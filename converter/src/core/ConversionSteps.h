// The work a run does between opening its log and saying how it went. The
// worker and the dialog call these; the conversion, merge and song-listing
// code provides them through makeConversionSteps().
#pragma once

#include "core/RunContext.h"

#include <memory>
#include <string>
#include <vector>

namespace m2quom {

// One machine of a song file as the song reader lists it.
struct ListedMachine {
    int number = 0;
    int type = 0; // 0 master, 1 generator, 2 effect
    std::string name;
};

class ConversionSteps {
public:
    virtual ~ConversionSteps() = default;
    // convert_file: one input to one song file. True when a song was written,
    // false when the input was a song file that was only listed. Failures
    // leave through ctx.log.fatal().
    virtual bool convertFile(RunContext& ctx, const std::string& input, const std::string& output) = 0;
    // merge_songs: merges input I with input II, or transforms input I when
    // inputII is empty. True when a second input was read.
    virtual bool mergeSongs(RunContext& ctx, const std::string& inputI, const std::string& inputII,
                            const std::string& output) = 0;
    // The machines of a song file's "MACH" section (merge_songs in
    // generator-list mode), for the Machine page's source list.
    virtual std::vector<ListedMachine> listMachines(RunContext& ctx, const std::string& inputI) = 0;
};

// The steps the program runs with.
std::unique_ptr<ConversionSteps> makeConversionSteps();

} // namespace m2quom
