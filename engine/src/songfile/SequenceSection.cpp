// "SEQU": loop and end positions and the sequence tracks with their events.
// An event's value byte is 0 mute, 1 break, 2 thru or 16 + the pattern's
// index in name order, with bit 7 as the loop flag.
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

constexpr char SequId[4] = {'S', 'E', 'Q', 'U'};
constexpr uint8_t LoopBit = 0x80;
constexpr int FirstPatternValue = 16;

// Callers pass only special event names; any name other than the mute and break texts is stored as
// 2, the thru value.
uint8_t SpecialValue(const std::string& name)
{
    if (name == SeqMuteText)
        return 0;
    if (name == SeqBreakText)
        return 1;
    return 2;
}

// The track's events as the file stores them, or false with the reason.
bool EncodeTrack(const CSectionContext& context, const CSeqTrack& track, std::vector<uint8_t>& encoded,
                 uint32_t& count)
{
    // Patterns are numbered in the order machine.patterns iterates, and each one's stored value is
    // written back to its saveNumber, so the fourth gets 19. Every pattern gets a saveNumber, also
    // those past the first 112.
    CHostMachine& machine = *track.GetMachine();
    std::map<std::string, int> numbers;
    int index = 0;
    for (const auto& [name, pattern] : machine.patterns) {
        pattern->saveNumber = FirstPatternValue + index;
        numbers.emplace(name, index++);
    }
    const auto& events = track.Events();
    // A first pass counts the non-empty events and finds the last one's position, which sets the
    // width of every position field.
    int last = -1;
    count = 0;
    for (size_t p = 0; p < events.size(); ++p) {
        if (!events[p].IsEmpty()) {
            last = static_cast<int>(p);
            ++count;
        }
    }
    // A track without events writes no width bytes; LoadTrack returns right after reading a count
    // of 0.
    if (count == 0)
        return true;
    // Bytes per position: a last event at 200 gives 1, at 300 gives 2, at 70000 gives 4.
    const int width = last < 256 ? 1 : last < 65536 ? 2 : 4;
    encoded.push_back(static_cast<uint8_t>(width));
    encoded.push_back(1);
    for (size_t p = 0; p < events.size(); ++p) {
        const SeqEvent& event = events[p];
        if (event.IsEmpty())
            continue;
        uint8_t value;
        if (event.IsSpecial()) {
            value = SpecialValue(event.name);
        } else {
            auto found = numbers.find(event.name);
            if (found == numbers.end())
                return context.Fail("A sequence event of machine '" + machine.GetName() +
                                    "' names a pattern it does not have.");
            if (found->second >= MaxSequencedPatterns)
                return context.Fail("Machine '" + machine.GetName() + "' plays pattern '" + event.name +
                                    "' from the sequence, but a song file can name only its first 112 patterns.");
            // The pattern at index 5 with loop set gives 16 + 5 = 21, and with bit 7 it becomes
            // 149.
            value = static_cast<uint8_t>(FirstPatternValue + found->second) | (event.loop ? LoopBit : 0);
        }
        for (int b = 0; b < width; ++b)
            encoded.push_back(static_cast<uint8_t>(p >> (8 * b)));
        encoded.push_back(value);
    }
    return true;
}

bool LoadTrack(const CSectionContext& context, CSectionReader& in, long long& slots)
{
    CSong& song = context.song;
    // The machine number indexes the machines loaded before this section; a number past them marks
    // the section damaged.
    const size_t machineIndex = in.U16();
    const uint32_t count = in.U32();
    if (!in.Ok() || machineIndex >= song.Machines().size())
        return context.Damaged("SEQU");
    CHostMachine* machine = song.Machines()[machineIndex];
    CSeqTrack* track = song.AddTrack(machine);
    if (track == nullptr)
        return context.Fail("The sequence could not be loaded.");
    if (count == 0)
        return true;
    const int width = in.U8();
    // The value width is always written as 1 and read past: every event
    // is its position and one value byte, whatever it says.
    in.U8();
    // Before any event is read, the section must hold count × (width + 1) bytes. The product is
    // taken in 64 bits, so a count near 2^32 with width 4 cannot wrap.
    if ((width != 1 && width != 2 && width != 4) ||
        !in.Has(static_cast<uint64_t>(count) * static_cast<uint64_t>(width + 1)))
        return context.Damaged("SEQU");
    // The patterns by the order of their names in the file.
    std::vector<std::string> byName;  // without a pattern section: the map's order
    const std::vector<std::string>* named = &byName;
    // When the load carries a list for this machine, its order is the one the file's values were
    // numbered by; otherwise the machine's own pattern order stands in.
    if (context.load != nullptr && machineIndex < context.load->sequencedPatterns.size()) {
        named = &context.load->sequencedPatterns[machineIndex];
    } else {
        for (const auto& [name, pattern] : machine->patterns)
            byName.push_back(name);
    }
    const std::vector<std::string>& names = *named;
    for (uint32_t e = 0; e < count; ++e) {
        uint8_t bytes[4] = {};
        in.Bytes(bytes, static_cast<size_t>(width));
        // A width under 4 leaves the higher bytes at 0, so the single byte 0x2A is position 42.
        // bytes[3] is widened before its shift, so a top byte of 0x80 or more cannot overflow int.
        const uint32_t position = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
        const uint8_t value = in.U8();
        if (!in.Ok() || position >= static_cast<uint32_t>(MaxSequencePosition))
            return context.Damaged("SEQU");
        const bool loop = (value & LoopBit) != 0;
        // Value 149 gives loop true and code 21, which names names[5].
        const int code = value & ~LoopBit;
        const char* text = nullptr;
        if (code == 0)
            text = SeqMuteText;
        else if (code == 1)
            text = SeqBreakText;
        else if (code == 2)
            text = SeqThruText;
        else if (code >= FirstPatternValue && static_cast<size_t>(code - FirstPatternValue) < names.size())
            text = names[static_cast<size_t>(code - FirstPatternValue)].c_str();
        if (text == nullptr)
            continue;  // an unused value or a pattern the machine lacks
        // slots sums the growth of every track in the section: a track of 10 events that gets
        // position 14 grows by 5. The bound keeps a few bytes from taking memory for millions of
        // slots.
        const long long grows = static_cast<long long>(position) + 1 - track->GetEventCount();
        if (grows > 0) {
            slots += grows;
            if (slots > MaxLoadedSequenceSlots)
                return context.Damaged("SEQU");
        }
        if (!track->SetEvent(static_cast<int>(position), text, loop))
            return context.Damaged("SEQU");
    }
    return true;
}

}  // namespace

bool SequenceFitsASongFile(const CSectionContext& context)
{
    // Each track counts up to and including its last non-empty event. That is the growth LoadTrack
    // adds for it from an empty track, so a song that passes here stays under the bound when read
    // back.
    long long slots = 0;
    for (const auto& track : context.song.Tracks()) {
        const auto& events = track->Events();
        size_t end = events.size();
        while (end > 0 && events[end - 1].IsEmpty())
            --end;
        slots += static_cast<long long>(end);
    }
    if (slots <= MaxLoadedSequenceSlots)
        return true;
    return context.Fail("The sequence reaches too far for a song file: its tracks together span " +
                        std::to_string(slots) + " positions, and a song file can hold " +
                        std::to_string(MaxLoadedSequenceSlots) + ".");
}

bool SaveSequences(const CSectionContext& context, CSectionFile& file)
{
    CSong& song = context.song;
    const auto& tracks = song.Tracks();
    if (tracks.size() > 0xFFFF)
        return context.Fail("The song has more sequence tracks than a song file can hold.");
    if (!file.BeginSection(SequId))
        return false;
    CSectionWriter out(file);
    // Stored as a load brings them in, so the file reads back as written.
    auto position = [](int v) { return std::clamp(v, 0, MaxSequencePosition); };
    out.I32(position(song.songEnd.load()));
    out.I32(position(song.loopStart.load()));
    out.I32(position(song.loopEnd.load()));
    out.U16(static_cast<uint16_t>(tracks.size()));
    for (const auto& track : tracks) {
        // Each track is encoded into its own buffer before any of its fields is written. A track
        // that fails leaves the section unended, and the save fails.
        std::vector<uint8_t> encoded;
        uint32_t count = 0;
        if (!EncodeTrack(context, *track, encoded, count))
            return false;
        out.U16(static_cast<uint16_t>(song.GetMachineIndex(track->GetMachine())));
        out.U32(count);
        out.Bytes(encoded.data(), encoded.size());
    }
    // Write failures stick in out and are checked only here, before the section is ended.
    return out.Ok() && file.EndSection();
}

bool LoadSequences(const CSectionContext& context, CSectionFile& file)
{
    // A file without SEQU leaves the fresh song's positions and tracks as they are.
    if (!file.BeginSection(SequId))
        return true;
    CSong& song = context.song;
    CSectionReader in(file);
    const int32_t end = in.I32();
    const int32_t start = in.I32();
    const int32_t loopEnd = in.I32();
    const int count = in.U16();
    if (!in.Ok())
        return context.Damaged("SEQU");
    // Positions below 0 or past the last a track can hold are brought in.
    auto position = [](int32_t v) { return std::clamp(v, 0, MaxSequencePosition); };
    song.songEnd.store(position(end));
    song.loopStart.store(position(start));
    song.loopEnd.store(position(loopEnd));
    long long slots = 0;
    for (int t = 0; t < count; ++t) {
        if (!LoadTrack(context, in, slots))
            return false;
    }
    return true;
}

}  // namespace songfile
