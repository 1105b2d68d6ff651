/*
 * Reads song files only to show them. list_generators opens input I, reads just its "MACH" section
 * walked with the catalogue, and returns each machine's index, type and name. list_song_file reads
 * every section of one file into the log.
 */
#include "core/song/SongListing.h"

#include "core/song/SongReader.h"

#include <memory>

namespace m2quom {

std::vector<ListedMachine> list_generators(RunContext& ctx, const std::string& inputI) {
    RunLog& log = ctx.log;
    log.on = 1;
    const std::unique_ptr<SongSource> first = SongSource::openFile(inputI, &ctx.cancel);
    if (!first) {
        log.printf("\n Could not open first Inputfile: %s", inputI.c_str());
        log.fatal(" could not open the first input");
    }
    log.printf("\nReading first file: %s", inputI.c_str());
    // With dolist set the log draws no progress dots.
    log.dotEvery = ctx.options().dolist ? 0 : 40;
    SongReader reader(ctx, *first);
    reader.read(kSectionMach, true);
    std::vector<ListedMachine> listed;
    for (std::size_t k = 0; k < reader.machines.size(); ++k)
        listed.push_back({static_cast<int>(k), reader.machines[k].type, reader.machines[k].name});
    return listed;
}

void list_song_file(RunContext& ctx, const std::string& input) {
    const std::unique_ptr<SongSource> source = SongSource::openFile(input, &ctx.cancel);
    if (!source)
        ctx.log.fatal("Can't open inputfile");
    // loadCatalog runs only when do_mscale1 is set, since && stops at a false left side; without a
    // catalogue the file is read but not walked.
    const bool walk = ctx.options().do_mscale1 && ctx.loadCatalog();
    SongReader reader(ctx, *source);
    reader.read(0, walk);
}

} // namespace m2quom
