// The standard MIDI file reader: the events each chunk reports, running
// status, variable-length numbers, and damaged files.
#include "MidiBuilder.h"
#include "TextLog.h"
#include "core/RunLog.h"
#include "core/midi/MidiFileReader.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace m2quom;

namespace {

// A separate exception type, so read catches only what the hooks' error raises and lets any other
// failure escape to the test.
struct Damaged : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Keeps every event as one line of text.
class Trace : public MidiHooks {
public:
    // Replays a byte buffer to the reader and records each callback as one text line.
    explicit Trace(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    // Returns -1 once the buffer is used up; this is how the reader meets end of file.
    int getByte() override { return at_ < bytes_.size() ? bytes_[at_++] : -1; }
    // Throwing means the reader never continues after reporting damage; read turns the throw into
    // Read::error.
    [[noreturn]] void error(const std::string& message) override { throw Damaged(message); }

    void header(int format, int tracks, int division) override {
        add("header " + std::to_string(format) + " " + std::to_string(tracks) + " " + std::to_string(division));
    }
    void trackStart() override { add("start"); }
    void trackEnd() override { add("end"); }
    void noteOn(int c, int k, int v) override { add(at() + "on " + triple(c, k, v)); }
    void noteOff(int c, int k, int v) override { add(at() + "off " + triple(c, k, v)); }
    void keyPressure(int c, int k, int p) override { add(at() + "pressure " + triple(c, k, p)); }
    void controller(int c, int n, int v) override { add(at() + "controller " + triple(c, n, v)); }
    void pitchBend(int c, int a, int b) override { add(at() + "bend " + triple(c, a, b)); }
    void programChange(int c, int p) override { add(at() + "program " + std::to_string(c) + " " + std::to_string(p)); }
    void channelPressure(int c, int p) override { add(at() + "channel pressure " + std::to_string(c) + " " + std::to_string(p)); }
    // The payload is printed byte by byte in decimal after the event word.
    void systemExclusive(const std::vector<std::uint8_t>& d) override { add(at() + "sysex" + bytes(d)); }
    void arbitraryBytes(const std::vector<std::uint8_t>& d) override { add(at() + "escape" + bytes(d)); }
    void otherMeta(int type, const std::vector<std::uint8_t>& d) override {
        add(at() + "meta " + std::to_string(type) + bytes(d));
    }
    void sequenceNumber(int n) override { add(at() + "sequence " + std::to_string(n)); }
    void endOfTrack() override { add(at() + "end of track"); }
    void smpteOffset(int h, int m, int s, int f, int ff) override {
        add(at() + "smpte " + triple(h, m, s) + " " + std::to_string(f) + " " + std::to_string(ff));
    }
    void tempo(long us) override { add(at() + "tempo " + std::to_string(us)); }
    void timeSignature(int n, int d, int c, int t) override {
        add(at() + "time " + triple(n, d, c) + " " + std::to_string(t));
    }
    void keySignature(int sf, int mi) override { add(at() + "key " + std::to_string(sf) + " " + std::to_string(mi)); }
    void sequencerSpecific(const std::vector<std::uint8_t>& d) override { add(at() + "specific" + bytes(d)); }
    void text(int type, const std::vector<std::uint8_t>& t) override {
        add(at() + "text " + std::to_string(type) + " " + std::string(t.begin(), t.end()));
    }

    std::vector<std::string> lines;

private:
    void add(const std::string& line) { lines.push_back(line); }
    // currentTime, from MidiHooks, grows with each delta: 0, then 128 after a two-byte delta, then
    // 138 after a delta of 10.
    std::string at() const { return std::to_string(currentTime) + ": "; }
    static std::string triple(int a, int b, int c) {
        return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
    }
    // Each byte is preceded by a space, so an empty payload adds nothing after the event word.
    static std::string bytes(const std::vector<std::uint8_t>& d) {
        std::string s;
        for (std::uint8_t b : d)
            s += " " + std::to_string(b);
        return s;
    }
    std::vector<std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

struct Read {
    std::vector<std::string> lines;
    std::string log;
    std::string error;
};

// Lines traced before an error are kept, so a test sees how far reading got, and log holds what
// the reader reported without failing.
Read read(const std::vector<std::uint8_t>& file) {
    Trace trace(file);
    TextLog text;
    RunLog log(&text);
    Read r;
    try {
        mfread(trace, log);
    } catch (const Damaged& e) {
        r.error = e.what();
    }
    r.lines = trace.lines;
    r.log = text.drawn;
    return r;
}

using Lines = std::vector<std::string>;

} // namespace

TEST(MidiReader, EventsOfEveryKindWithTheirTimes) {
    SmfTrack t;
    t.event(0, {0x90, 0x3C, 0x40})
        .event(0, {0x3C, 0x00})        // running status: a note-on of velocity 0
        .raw({0x81, 0x00, 0x80, 1, 2})   // delta 0x81 0x00 = 128
        .event(0, {0xA3, 60, 9})
        .event(0, {0xB4, 7, 100})
        .event(0, {0xE5, 0x00, 0x40})
        .event(0, {0xC6, 12})
        .event(0, {0x13})              // running status with one data byte
        .event(0, {0xD7, 33})
        .event(10, {0xF0, 0x03, 0x43, 0x12, 0xF7})
        .event(0, {0xF7, 0x02, 0x01, 0x02})
        .event(0, {0xFF, 0x00, 0x02, 0x01, 0x02})
        .tempo(0, 500000)
        .event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20})
        .event(0, {0xFF, 0x54, 0x05, 1, 2, 3, 4, 5})
        .event(0, {0xFF, 0x58, 0x04, 6, 3, 24, 8})
        .event(0, {0xFF, 0x59, 0x02, 0xFD, 1})
        .event(0, {0xFF, 0x7F, 0x02, 9, 8})
        .event(0, {0xFF, 0x60, 0x01, 5})
        .name(0, "Piano")
        .event(0, {0x92, 0xC0, 0xFF}) // data bytes with the high bit set keep seven bits
        .end(5);
    // Format 1, one track and division 480 are reported first, as given.
    const Read r = read(smfFile(1, 480, {t}));
    EXPECT_EQ(r.error, "");
    // A velocity-0 note-on stays 'on'. The sysex line begins with its F0 status, 240, and keeps
    // the closing F7, while the F7 escape gives only its two bytes. Sequence bytes 01 02 make 258,
    // tempo bytes 07 A1 20 make 500000 and key byte FD reads as -3. The bend reports its two bytes
    // in file order, and end(5) places the end of track at 138 + 5 = 143.
    const Lines expected = {
        "header 1 1 480", "start", "0: on 0 60 64", "0: on 0 60 0", "128: off 0 1 2", "128: pressure 3 60 9",
        "128: controller 4 7 100", "128: bend 5 0 64", "128: program 6 12", "128: program 6 19",
        "128: channel pressure 7 33", "138: sysex 240 67 18 247", "138: escape 1 2", "138: sequence 258",
        "138: tempo 500000", "138: tempo 500000", "138: smpte 1 2 3 4 5", "138: time 6 3 24 8", "138: key -3 1",
        "138: specific 9 8", "138: meta 96 5", "138: text 3 Piano", "138: on 2 64 127", "143: end of track", "end",
    };
    EXPECT_EQ(r.lines, expected);
}

TEST(MidiReader, EndsOfFilesAndTracks) {
    // A track whose data stops after a note-on's status ends that track.
    SmfTrack cut;
    cut.event(0, {0x90, 60, 100}).event(0, {0x91});
    std::vector<std::uint8_t> cutFile = smfFile(0, 96, {cut});
    // Index 21 is the low byte of the track length: 14 header bytes, the 4-byte 'MTrk', then the
    // length at 18 to 21.
    cutFile[21] = 0x40; // the chunk claims more bytes than the file has
    Read r = read(cutFile);
    EXPECT_EQ(r.error, "");
    // The second note-on status has no data before EOF, so it yields no event. The reader logs the
    // EOF and ends the track without calling error.
    EXPECT_EQ(r.lines, (Lines{"header 0 1 96", "start", "0: on 0 60 100", "end"}));
    EXPECT_NE(r.log.find("Unexpected EOF trapped"), std::string::npos);

    // More tracks than announced are read like the others; other data after
    // the last track ends the reading with a line in the log.
    SmfTrack one;
    one.on(0, 0, 60).end();
    // The last argument makes the header announce one track while two chunks follow; the header
    // line says 1, yet both tracks are traced.
    r = read(smfFile(1, 96, {one, one}, 1));
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.lines, (Lines{"header 1 1 96", "start", "0: on 0 60 100", "0: end of track", "end", "start",
                              "0: on 0 60 100", "0: end of track", "end"}));
    std::vector<std::uint8_t> trailing = smfFile(1, 96, {one});
    // An unknown chunk after the tracks is logged, not refused.
    trailing.insert(trailing.end(), {'J', 'U', 'N', 'K', 0, 0});
    r = read(trailing);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.lines.back(), "end");
    EXPECT_NE(r.log.find("Unexpected data after trackdata!"), std::string::npos);
}

TEST(MidiReader, DamagedFilesAreRefused) {
    auto track = [](std::initializer_list<std::uint8_t> data) {
        SmfTrack t;
        t.bytes = data;
        return t;
    };
    SmfTrack one;
    one.on(0, 0, 60).end();
    std::vector<std::uint8_t> badSecond = smfFile(1, 96, {one, one});
    // 14 header bytes, the first chunk's 8-byte head and its data lead to the first byte of the
    // second chunk's marker.
    badSecond[14 + 8 + one.bytes.size()] = 'X'; // the second marker, while two tracks are announced
    std::vector<std::uint8_t> shortHeader = smfFile(1, 96, {one});
    // Only 12 of the 14 header bytes remain, so the header's numbers run out mid-read.
    shortHeader.resize(12);
    const struct {
        const char* what;
        std::vector<std::uint8_t> file;
        const char* error;
    } cases[] = {
        {"an empty file", {}, "Badly formed MIDI file: no header chunk"},
        {"a file cut inside the header's marker", {'M', 'T', 'h'}, "Badly formed MIDI file: no header chunk"},
        {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, "expecting MThd"},
        {"a wrong track marker", badSecond, "expecting MTrk"},
        {"a header cut short", shortHeader, "premature EOF"},
        {"a data byte before any status", smfFile(0, 96, {track({0x00, 0x3C, 0x40})}), "unexpected running status"},
        {"a data byte after a meta event", smfFile(0, 96, {track({0x00, 0xFF, 0x01, 0x00, 0x00, 0x3C})}), "unexpected byte: 0x3c"},
        {"a system status", smfFile(0, 96, {track({0x00, 0xF1, 0x00})}), "unexpected byte: 0xf1"},
        {"a five-byte number", smfFile(0, 96, {track({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 1, 1})}), "longer than four bytes"},
        {"a meta event longer than its track", smfFile(0, 96, {track({0x00, 0xFF, 0x01, 0x7F, 0x41})}), "premature EOF"},
        {"a system exclusive longer than its track", smfFile(0, 96, {track({0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F})}), "premature EOF"},
        {"a note cut after its key", smfFile(0, 96, {track({0x00, 0x90, 0x3C})}), "premature EOF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The reported message need only contain the expected text.
        const std::string error = read(c.file).error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}
