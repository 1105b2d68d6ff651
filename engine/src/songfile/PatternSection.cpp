// "PATT": each machine's patterns in name order, with the cells of their
// input, global and track columns.
#include "hostmachine/HostMachine.h"
#include "pattern/Pattern.h"
#include "song/Song.h"
#include "songfile/SectionIo.h"
#include "songfile/SongSections.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace songfile {
namespace {

constexpr char PattId[4] = {'P', 'A', 'T', 'T'};

// Per machine, writes the pattern count and track count. Then, per pattern, it writes the name,
// the row count and, for each input, the source machine number with 4-byte cells per row. Last
// come the global rows and each track's rows.
bool SaveMachinePatterns(const CSectionContext& context, CSectionWriter& out, CHostMachine& machine)
{
    const CParameterLayout& layout = machine.GetLayout();
    if (machine.patterns.size() > 0xFFFF)
        return context.Fail("Machine '" + machine.GetName() + "' has more patterns than a song file can hold.");
    out.U16(static_cast<uint16_t>(machine.patterns.size()));
    // The track count is written once per machine, and every pattern must have that many track
    // columns, as checked below.
    out.U16(static_cast<uint16_t>(machine.GetTrackCount()));
    for (const auto& [name, pattern] : machine.patterns) {
        const int rows = pattern->GetRowCount();
        // A reader expects one input entry per input and one column per track.
        if (!NameFits(name) || static_cast<int>(pattern->InputColumns().size()) != machine.GetInputCount() ||
            pattern->GetTrackColumnCount() != machine.GetTrackCount())
            return context.Fail("Pattern '" + name.substr(0, 64) + "' of machine '" + machine.GetName() +
                                "' cannot be stored in a song file.");
        out.Name(name);
        out.U16(static_cast<uint16_t>(rows));
        std::vector<uint8_t> cells(4 * static_cast<size_t>(rows));
        for (const auto& column : pattern->InputColumns()) {
            out.U16(static_cast<uint16_t>(context.song.GetMachineIndex(column->connection->source)));
            for (int r = 0; r < rows; ++r) {
                // Each 32-bit cell is split into halves, low half first; for example, 0x00020001
                // is stored as 0x0001 followed by 0x0002.
                const uint32_t cell = column->cells[static_cast<size_t>(r)];
                PutU16(cells.data() + 4 * r, static_cast<uint16_t>(cell));
                PutU16(cells.data() + 4 * r + 2, static_cast<uint16_t>(cell >> 16));
            }
            out.Bytes(cells.data(), cells.size());
        }
        // Nothing is written for zero rows or for a zero-byte row, which matches the loader, since
        // it reads nothing in those cases.
        if (layout.globalRowBytes > 0 && rows > 0)
            out.Bytes(pattern->GlobalRow(0), static_cast<size_t>(rows) * static_cast<size_t>(layout.globalRowBytes));
        for (int t = 0; t < pattern->GetTrackColumnCount() && layout.trackRowBytes > 0 && rows > 0; ++t)
            out.Bytes(pattern->TrackRow(t, 0), static_cast<size_t>(rows) * static_cast<size_t>(layout.trackRowBytes));
    }
    return out.Ok();
}

// Reads one pattern's cells, matching input columns by the file's source machine number, so a
// stored input the machine no longer has is read and dropped. Track rows beyond the pattern's
// columns are skipped. A short read returns false, and the caller reports it.
bool LoadPatternCells(CSectionReader& in, CPattern& pattern, int inputs, int fileTracks)
{
    CHostMachine& machine = pattern.GetMachine();
    auto& machines = machine.GetSong().Machines();
    const CParameterLayout& layout = machine.GetLayout();
    const size_t rows = static_cast<size_t>(pattern.GetRowCount());
    std::vector<uint8_t> cells(4 * rows);
    for (int i = 0; i < inputs; ++i) {
        const size_t source = in.U16();
        if (!in.Bytes(cells.data(), cells.size()))
            return false;
        CInputColumn* column = nullptr;
        for (const auto& c : pattern.InputColumns()) {
            // A source number outside the song matches no column.
            if (source < machines.size() && c->connection->source == machines[source])
                column = c.get();
        }
        if (column == nullptr)
            continue;  // no such input: its cells are passed over
        for (size_t r = 0; r < rows; ++r)
            column->cells[r] = GetU16(cells.data() + 4 * r) | static_cast<uint32_t>(GetU16(cells.data() + 4 * r + 2)) << 16;
    }
    // With zero rows there are no global or track bytes to read.
    if (rows == 0)
        return in.Ok();
    const size_t globalBytes = rows * static_cast<size_t>(layout.globalRowBytes);
    // The global rows are read straight into the pattern's storage, as one block starting at row
    // 0.
    if (globalBytes > 0 && !in.Bytes(pattern.GetValuePtr(0, ParameterGroupGlobal, 0, 0), globalBytes))
        return false;
    const size_t trackBytes = rows * static_cast<size_t>(layout.trackRowBytes);
    for (int t = 0; t < fileTracks && trackBytes > 0; ++t) {
        if (t < pattern.GetTrackColumnCount()) {
            if (!in.Bytes(pattern.GetValuePtr(0, ParameterGroupTrack, t, 0), trackBytes))
                return false;
        } else if (!in.Skip(trackBytes)) {
            return false;
        }
    }
    return in.Ok();
}

// A pattern of one machine block as the file names it.
struct StoredPattern {
    std::string stored;  // the name in the file
    std::string name;    // the name it bears
};

// The patterns of one machine block as they are read.
struct StoredBlock {
    std::vector<StoredPattern> patterns;
    // Free names given in this block, with the pattern's place.
    std::map<std::string, size_t> given;
    // The counter is kept for the whole block and passed to each FreePatternName call.
    int nextFree = 0;
};

// Makes the pattern under its stored name, or under a free one when no
// pattern can bear that name. A free name given earlier in the block that
// the file names later moves on to the next free name.
CPattern* MakeStoredPattern(const CSectionContext& context, CHostMachine& machine, StoredBlock& block,
                            const std::string& stored, int rows)
{
    // A stored name that no pattern can bear gets a free name. The first such pattern of the load
    // is remembered for the message that LoadPatterns shows.
    if (!IsStorablePatternName(stored)) {
        const std::string name = machine.FreePatternName(&block.nextFree);
        CPattern* pattern = machine.NewStoredPattern(name, rows);
        if (pattern == nullptr)
            return nullptr;
        if (context.load != nullptr && context.load->firstRenamed == nullptr)
            context.load->firstRenamed = pattern;
        block.given.emplace(name, block.patterns.size());
        block.patterns.push_back({stored, name});
        return pattern;
    }
    // If a free name given earlier in the block equals this stored name, the earlier pattern moves
    // to a new free name so the stored name can be used. Its record and the given map follow the
    // move. Example: a pattern with an unusable name received free name F; when a later pattern is
    // stored as F, the first is renamed and the new one takes F.
    if (auto taken = block.given.find(stored); taken != block.given.end()) {
        const std::string moved = machine.FreePatternName(&block.nextFree);
        CPattern* holder = machine.FindPattern(stored);
        if (holder == nullptr || !holder->Rename(moved))
            return nullptr;
        block.patterns[taken->second].name = moved;
        block.given.emplace(moved, taken->second);
        block.given.erase(taken);
    }
    CPattern* pattern = machine.NewStoredPattern(stored, rows);  // nullptr for a name stored twice
    if (pattern != nullptr)
        block.patterns.push_back({stored, stored});
    return pattern;
}

bool LoadMachinePatterns(const CSectionContext& context, CSectionReader& in, CHostMachine& machine)
{
    const CParameterLayout& layout = machine.GetLayout();
    const int count = in.U16();
    const int fileTracks = in.U16();
    if (!in.Ok())
        return context.Damaged("PATT");
    // The track count is set before any pattern is made; file tracks beyond a pattern's columns
    // are skipped in LoadPatternCells.
    machine.SetTrackCount(fileTracks);
    // The number of input entries read per pattern is the machine's current input count, since the
    // saver wrote one entry per input.
    const int inputs = machine.GetInputCount();
    StoredBlock block;
    for (int p = 0; p < count; ++p) {
        std::string stored;
        in.Name(stored);
        const uint64_t rows = in.U16();
        // The whole pattern must be in the file before it is made.
        const uint64_t bytes = static_cast<uint64_t>(inputs) * (2 + 4 * rows) +
                               rows * static_cast<uint64_t>(layout.globalRowBytes) +
                               static_cast<uint64_t>(fileTracks) * rows * static_cast<uint64_t>(layout.trackRowBytes);
        if (!in.Has(bytes))
            return context.Damaged("PATT");
        CPattern* pattern = MakeStoredPattern(context, machine, block, stored, static_cast<int>(rows));
        // A duplicate stored name or a failed rename is treated as damage.
        if (pattern == nullptr)
            return context.Damaged("PATT");
        if (!LoadPatternCells(in, *pattern, inputs, fileTracks))
            return context.Damaged("PATT");
    }
    if (context.load != nullptr) {
        // The sequence numbers a machine's patterns in the order of their
        // names as the file has them.
        std::vector<StoredPattern>& read = block.patterns;
        // The stable sort by stored name keeps file order among equal names. Each entry holds the
        // pattern's current name, so renamed patterns keep their place.
        std::stable_sort(read.begin(), read.end(),
                         [](const StoredPattern& a, const StoredPattern& b) { return a.stored < b.stored; });
        // One list is added per machine block, in machine order, and it holds at most
        // MaxSequencedPatterns names.
        std::vector<std::string>& names = context.load->sequencedPatterns.emplace_back();
        for (size_t i = 0; i < read.size() && i < static_cast<size_t>(MaxSequencedPatterns); ++i)
            names.push_back(read[i].name);
    }
    return true;
}

}  // namespace

// A block is written for every machine, even one without patterns, because the loader reads one
// block per machine.
bool SavePatterns(const CSectionContext& context, CSectionFile& file)
{
    if (!file.BeginSection(PattId))
        return false;
    CSectionWriter out(file);
    for (CHostMachine* machine : context.song.Machines()) {
        if (!SaveMachinePatterns(context, out, *machine))
            return false;
    }
    return out.Ok() && file.EndSection();
}

bool LoadPatterns(const CSectionContext& context, CSectionFile& file)
{
    if (!file.BeginSection(PattId))
        return true;
    CSectionReader in(file);
    // Blocks are read one per machine in song order, matching the order SavePatterns wrote them.
    for (CHostMachine* machine : context.song.Machines()) {
        if (!LoadMachinePatterns(context, in, *machine))
            return false;
    }
    // One message is shown for the whole load, naming only the first renamed pattern and its
    // machine.
    if (context.load != nullptr && context.load->firstRenamed != nullptr) {
        const CPattern& first = *context.load->firstRenamed;
        context.ui.ShowMessage(RenamedPatternsText(first.GetName(), first.GetMachine().GetName()));
    }
    return true;
}

}  // namespace songfile
