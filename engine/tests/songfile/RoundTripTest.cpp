// A song with machines, connections, patterns, sequence, waves and info
// text saves, loads and saves again to the same bytes, and loads back as
// the same song; a song without waves gets its samples from their files;
// an unknown machine type stops the load with its message.
#include "support/SongFileTestKit.h"
#include "OutputKinds.h"

#include "pattern/Pattern.h"
#include "song/SongFileName.h"
#include "songfile/SongSections.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>

using namespace sftest;

namespace {

// A RIFF WAVE file of 16-bit mono samples.
Bytes WavFile(const std::vector<int16_t>& samples)
{
    // Byte length of the data chunk: 2 bytes per 16-bit sample. The RIFF size adds the 36 bytes
    // from "WAVE" through the data chunk's own header.
    const uint32_t data = static_cast<uint32_t>(2 * samples.size());
    ByteBuilder b;
    for (char c : std::string("RIFF"))
        b.U8(static_cast<uint8_t>(c));
    b.U32(36 + data);
    for (char c : std::string("WAVEfmt "))
        b.U8(static_cast<uint8_t>(c));
    // The fmt chunk: 16 bytes long, PCM format 1, one channel, 22050 samples per second, 44100
    // bytes per second (22050 × 2), 2-byte blocks and 16 bits per sample.
    b.U32(16).U16(1).U16(1).U32(22050).U32(44100).U16(2).U16(16);
    for (char c : std::string("data"))
        b.U8(static_cast<uint8_t>(c));
    b.U32(data);
    // Each sample is written little-endian as its 16-bit two's-complement pattern.
    for (int16_t s : samples)
        b.U16(static_cast<uint16_t>(s));
    return b.bytes;
}

// Assumes the machine was made from the "Synth" type; here it is only called on such machines.
SynthPlugin& SynthOf(CHostMachine* m) { return *static_cast<SynthPlugin*>(m->GetPlugin()); }

// Fills the song with one of everything a song file holds.
void BuildRichSong(CSong& song, const std::string& waveFile)
{
    // front() is Master, which a new song starts with.
    CHostMachine* master = song.Machines().front();
    CHostMachine* lead = song.NewMachine("Synth", "Lead");
    CHostMachine* bass = song.NewMachine("Synth", "Bass");
    CHostMachine* delay = song.NewMachine("Echo", "Delay");
    // An ASSERT in this void helper returns only from the helper; the calling test goes on and
    // fails on its own checks.
    ASSERT_TRUE(lead && bass && delay);
    lead->x = -0.5f;
    lead->y = 0.25f;
    delay->x = 1.0f;
    SynthOf(lead).blob = {1, 2, 3, 0, 255};
    SynthOf(lead).attributes[0] = 7;
    SynthOf(lead).attributes[1] = -12;
    // SetTrackCount returns the count it set. Three tracks let track 2 be written below.
    ASSERT_EQ(lead->SetTrackCount(3), 3);
    lead->SetParameterValue(ParameterGroupGlobal, 0, 2, 0x20);
    lead->SetParameterValue(ParameterGroupGlobal, 0, 3, 0xABCD);
    lead->SetParameterValue(ParameterGroupTrack, 2, 1, 5);
    master->SetParameterValue(ParameterGroupGlobal, 0, 1, 0x90);

    // Each destination's inputs in ascending source order, as a load makes them.
    ASSERT_TRUE(ConnectMachines(lead, delay, ConnectionPanCentre));
    ASSERT_TRUE(ConnectMachines(bass, delay, ConnectionPanCentre));
    // Bass reaches Master with a raw pan value of 1000 rather than a named constant, so a raw
    // value also takes the round trip.
    ASSERT_TRUE(ConnectMachines(bass, master, 1000));
    ASSERT_TRUE(ConnectMachines(delay, master, ConnectionPanRight));
    (*lead->FirstOutput())->amp.store(8000);

    CPattern* intro = lead->NewPattern("Intro", 16);
    CPattern* verse = lead->NewPattern("Verse", 8);
    CPattern* d1 = delay->NewPattern("d1", 4);
    CPattern* m = master->NewPattern("m", 2);
    ASSERT_TRUE(intro && verse && d1 && m);
    *intro->GetValuePtr(0, ParameterGroupGlobal, 0, 0) = 0x41;
    // Index 1 of the value pointer is the second byte of global parameter 3. That is the 16-bit
    // parameter the test later reads as global[3] | global[4] << 8, so this sets its high byte on
    // the last row.
    intro->GetValuePtr(15, ParameterGroupGlobal, 0, 3)[1] = 0x77;
    *intro->GetValuePtr(3, ParameterGroupTrack, 2, 1) = 9;
    *verse->GetValuePtr(7, ParameterGroupTrack, 0, 0) = 0xFF;
    // InputColumns hands out const columns, and the cast writes a cell directly. Column 1 of d1 is
    // Bass's input, the second in ascending source order; Master's column 0 is Bass's too.
    const_cast<CInputColumn&>(*d1->InputColumns()[1]).cells[2] = 0x00001234;
    const_cast<CInputColumn&>(*m->InputColumns()[0]).cells[1] = 0x4000FFFF;

    // The song ends at 50, while track 1 gets an event at 300, so events past the song end must be
    // saved as well.
    song.loopStart.store(2);
    song.loopEnd.store(40);
    song.songEnd.store(50);
    CSeqTrack* t1 = song.AddTrack(lead);
    ASSERT_TRUE(t1->SetEvent(0, "Intro", true));
    ASSERT_TRUE(t1->SetEvent(4, "Verse", false));
    ASSERT_TRUE(t1->SetEvent(8, SeqMuteText, false));
    ASSERT_TRUE(t1->SetEvent(300, SeqThruText, false));
    CSeqTrack* t2 = song.AddTrack(delay);
    ASSERT_TRUE(t2->SetEvent(0, "d1", false));
    // A third track with no events at all.
    song.AddTrack(bass);

    CWaveTable& table = song.GetWaveTable();
    ASSERT_TRUE(table.AllocWave(0, 4, "Kick"));
    CWave& kick = *table.Wave(0);
    kick.fileName = waveFile;
    for (int i = 0; i < 4; ++i)
        kick.Layer(0)->samples[i] = static_cast<int16_t>(1000 * i - 1500);
    // The second layer holds both 16-bit extremes and zero at a different rate, so sign, range and
    // rate are all checked after the load.
    std::unique_ptr<int16_t[]> high(new int16_t[3]{-32768, 0, 32767});
    ASSERT_TRUE(kick.AddLayer(0x50, std::move(high), 3, 22050));
    kick.SetLayerLoop(0, 1, 3);
    ASSERT_TRUE(kick.EnsureEnvelopes(1));
    // Three points spanning the full range 0 to 65535, with the sustain flag on the middle one.
    ASSERT_TRUE(kick.SetEnvelopePoints(0, {{0, 10}, {500, 0x8000 | EnvelopePointSustain}, {65535, 0}}));
    kick.Envelope(0)->enabled = 1;
    kick.flags = WaveFlagLoop;
    kick.volume = 0.75f;
    // A second wave in slot 7, whose file name is never set.
    ASSERT_TRUE(table.AllocWave(7, 2, "Hat"));
    table.Wave(7)->Layer(0)->samples[0] = 7;

    // CRLF and a lone byte above 0x7F check that the info text is kept byte for byte.
    song.infoText = "line one\r\nline two\xE9";
}

TEST(SongRoundTrip, SavesLoadsAndSavesAgainToTheSameBytes)
{
    TempDir dir;
    Bytes first;
    {
        Song s;
        BuildRichSong(s.song, dir.File("kick.wav"));
        RecordingUi ui;
        ASSERT_TRUE(SaveSongDocument(s.song, dir.File("a.qsx"), ui));
        first = ReadFile(dir.File("a.qsx"));
    }
    Song s;
    RecordingUi ui;
    // On failure, the first message shown is printed with the assertion.
    ASSERT_TRUE(OpenSongDocument(s.song, dir.File("a.qsx"), ui)) << (ui.messages.empty() ? "" : ui.messages[0]);
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_TRUE(SaveSongDocument(s.song, dir.File("b.qsx"), ui));
    EXPECT_EQ(ReadFile(dir.File("b.qsx")), first);

    // And it is the same song, not only the same bytes.
    auto& machines = s.song.Machines();
    // Machines come back in creation order: 0 Master, 1 Lead, 2 Bass, 3 Delay.
    ASSERT_EQ(machines.size(), 4u);
    CHostMachine* lead = machines[1];
    CHostMachine* delay = machines[3];
    EXPECT_EQ(lead->GetName(), "Lead");
    EXPECT_EQ(delay->GetType(), MachineKindEffect);
    EXPECT_FLOAT_EQ(lead->x, -0.5f);
    EXPECT_EQ(SynthOf(lead).blob, (std::vector<uint8_t>{1, 2, 3, 0, 255}));
    EXPECT_EQ(SynthOf(lead).attributes[1], -12);
    EXPECT_EQ(lead->GetTrackCount(), 3);
    EXPECT_EQ(lead->GetParameterValue(ParameterGroupGlobal, 0, 3), 0xABCD);
    EXPECT_EQ(lead->GetParameterValue(ParameterGroupTrack, 2, 1), 5);
    // The loaded state reached the plug-in: Length sits at offset 3.
    EXPECT_EQ(SynthOf(lead).global[3] | SynthOf(lead).global[4] << 8, 0xABCD);
    EXPECT_EQ((*lead->FirstOutput())->amp.load(), 8000);
    // Delay's two inputs are Lead and Bass.
    ASSERT_EQ(delay->GetInputCount(), 2);
    EXPECT_EQ(*lead->FindPattern("Intro")->GetValuePtr(3, ParameterGroupTrack, 2, 1), 9);
    EXPECT_EQ(delay->FindPattern("d1")->InputColumns()[1]->cells[2], 0x00001234u);
    ASSERT_EQ(s.song.Tracks().size(), 3u);
    const CSeqTrack& t1 = *s.song.Tracks()[0];
    ASSERT_NE(t1.GetEvent(0), nullptr);
    EXPECT_EQ(t1.GetEvent(0)->name, "Intro");
    EXPECT_TRUE(t1.GetEvent(0)->loop);
    EXPECT_EQ(t1.GetEvent(300)->name, SeqThruText);
    EXPECT_EQ(s.song.loopStart.load(), 2);
    EXPECT_EQ(s.song.songEnd.load(), 50);
    const CWave& kick = *s.song.GetWaveTable().Wave(0);
    ASSERT_EQ(kick.LayerCount(), 2);
    // The samples come from the song file itself; kick.wav is never written in this test.
    EXPECT_FALSE(kick.HasMissingSamples());
    EXPECT_EQ(kick.Layer(1)->samples[0], -32768);
    EXPECT_EQ(kick.Layer(1)->samplesPerSecond, 22050);
    EXPECT_EQ(kick.Layer(0)->loopStart, 1);
    EXPECT_EQ(kick.Envelope(0)->points[1].y, 0x8000u | EnvelopePointSustain);
    EXPECT_FLOAT_EQ(kick.volume, 0.75f);
    EXPECT_EQ(s.song.infoText, "line one\r\nline two\xE9");
}

TEST(SongRoundTrip, SongWithoutWavesGetsItsSamplesFromTheWaveFiles)
{
    TempDir dir;
    const std::vector<int16_t> fileSamples = {11, -22, 33, -44};
    WriteFile(dir.File("kick.wav"), WavFile(fileSamples));
    {
        Song s;
        BuildRichSong(s.song, dir.File("kick.wav"));
        s.song.GetWaveTable().ClearSlot(7);  // its file does not exist
        CWave& kick = *s.song.GetWaveTable().Wave(0);
        // Only layer 0 remains, the one kick.wav fills on load.
        ASSERT_TRUE(kick.DeleteLayer(1));
        RecordingUi ui;
        ASSERT_TRUE(SaveSongDocument(s.song, dir.File("n.QSN"), ui));
    }
    // A save to ".QSN" carries no samples, so the WAVE section is empty.
    EXPECT_TRUE(SectionOf(ReadFile(dir.File("n.QSN")), "WAVE").empty());
    Song s;
    RecordingUi ui;
    ASSERT_TRUE(OpenSongDocument(s.song, dir.File("n.QSN"), ui));
    const CWave& kick = *s.song.GetWaveTable().Wave(0);
    ASSERT_EQ(kick.LayerCount(), 1);
    ASSERT_FALSE(kick.HasMissingSamples());
    // The four samples from kick.wav replace the song's own, which were -1500, -500, 500 and 1500
    // (1000 * i - 1500).
    EXPECT_EQ(std::vector<int16_t>(kick.Layer(0)->samples, kick.Layer(0)->samples + 4), fileSamples);
    // The wave's name comes from the song file, not from the WAV file.
    EXPECT_EQ(kick.name, "Kick");
}

TEST(SongRoundTrip, UnknownMachineTypeStopsTheLoadAndKeepsTheMachinesBefore)
{
    TempDir dir;
    {
        Song s;
        ASSERT_NE(s.song.NewMachine("Synth", "First"), nullptr);
        ASSERT_NE(s.song.NewMachine("Echo", "Second"), nullptr);
        RecordingUi ui;
        ASSERT_TRUE(SaveSongDocument(s.song, dir.File("u.qsx"), ui));
    }
    Song s;
    // With the installed type renamed, the name "Echo" read from the file matches no type.
    s.types.echo.name = "NotEcho";  // the Echo type is not installed here
    RecordingUi ui;
    EXPECT_FALSE(OpenSongDocument(s.song, dir.File("u.qsx"), ui));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "The song you are loading uses a machine called 'Echo' which you don't have. "
                              "You can probably found it at " + std::string(MachineArchiveAddress));
    // Master and First, the machine read before the unknown one, stay in the song.
    ASSERT_EQ(s.song.Machines().size(), 2u);
    EXPECT_EQ(s.song.Machines()[1]->GetName(), "First");
    EXPECT_EQ(ui.waitCursor, 0);
    // The wait cursor is released and the progress window closed even though the load failed.
    EXPECT_EQ(ui.progress.back(), "close");
}

TEST(SongRoundTrip, ALoadThatStopsEarlyLeavesNoLayerWithoutItsSamples)
{
    TempDir dir;
    {
        Song s;
        ASSERT_TRUE(s.song.GetWaveTable().AllocWave(2, 5, "w"));
        ASSERT_TRUE(s.song.NewMachine("Synth", "S")->NewPattern("p", 1));
        RecordingUi ui;
        ASSERT_TRUE(SaveSongDocument(s.song, dir.File("cut.qsx"), ui));
    }
    // Cut the pattern section short: the load stops after the wave headers.
    auto sections = Sections(ReadFile(dir.File("cut.qsx")));
    // Dropping PATT's last byte and joining the sections again gives a file whose container is
    // sound but whose PATT content ends one byte early.
    for (auto& [id, bytes] : sections)
        if (id == "PATT")
            bytes.resize(bytes.size() - 1);
    WriteFile(dir.File("cut.qsx"), Container(sections));
    Song s;
    RecordingUi ui;
    EXPECT_FALSE(OpenSongDocument(s.song, dir.File("cut.qsx"), ui));
    // Exactly one message, the one naming the damaged section.
    EXPECT_EQ(ui.messages, std::vector<std::string>{DamagedSectionText("PATT")});
    const CWave* wave = s.song.GetWaveTable().Wave(2);
    ASSERT_NE(wave, nullptr);
    EXPECT_FALSE(wave->HasMissingSamples());
    // Wave slot 2 keeps all 5 of its samples even though the load stopped at PATT.
    EXPECT_EQ(wave->Layer(0)->sampleCount, 5);
}

TEST(SongRoundTrip, AFailedSaveKeepsTheFileThatWasThere)
{
    TempDir dir;
    const std::string path = dir.File("keep.qsx");
    Song s;
    RecordingUi ui;
    // This first save makes the file that every refused save below must leave unchanged.
    ASSERT_TRUE(SaveSongDocument(s.song, path, ui));
    const Bytes before = ReadFile(path);

    struct Case {
        const char* name;
        void (*spoil)(CSong&);
        const char* message;  // the start of it
    };
    const Case cases[] = {
        {"machine name over 255 bytes", [](CSong& song) { song.NewMachine("Synth", std::string(256, 'n')); },
         "The machine name"},
        {"wave file name over 255 bytes",
         [](CSong& song) {
             song.GetWaveTable().AllocWave(3, 1, "w");
             song.GetWaveTable().Wave(3)->fileName = std::string(300, 'f');
         },
         "The name or file name of wave 4"},
        {"sequence names the 113th pattern",
         [](CSong& song) {
             CHostMachine* m = song.NewMachine("Synth", "Many");
             // Names p1000 to p1112 sort in numeric order, so p1112 is the 113th.
             for (int i = 0; i < 113; ++i)
                 m->NewPattern("p" + std::to_string(1000 + i), 1);
             song.AddTrack(m)->SetEvent(0, "p1112", false);
         },
         "Machine 'Many' plays pattern 'p1112'"},
        // What a load refuses as too much for its memory is refused first.
        {"tracks that together reach further than a load takes",
         [](CSong& song) {
             CHostMachine* m = song.NewMachine("Synth", "Far");
             m->NewPattern("p", 1);
             // Five tracks, each with an event at 900000, which together go beyond what a load
             // accepts.
             for (int t = 0; t < 5; ++t)
                 song.AddTrack(m)->SetEvent(900000, "p", false);
         },
         "The sequence reaches too far for a song file"},
        // Refused between two sections: nothing is put in place.
        {"more sequence tracks than a song file holds",
         [](CSong& song) {
             // 0x10000 tracks is one more than the largest 16-bit count.
             for (int t = 0; t < 0x10000; ++t)
                 song.AddTrack(song.Machines().front());
         },
         "The song has more sequence tracks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Song spoilt;
        c.spoil(spoilt.song);
        RecordingUi failing;
        EXPECT_FALSE(SaveSongDocument(spoilt.song, path, failing));
        ASSERT_EQ(failing.messages.size(), 1u);
        // rfind from position 0 can only match at the start, so this checks that the message
        // begins with the expected text.
        EXPECT_EQ(failing.messages[0].rfind(c.message, 0), 0u) << failing.messages[0];
        EXPECT_EQ(ReadFile(path), before);
    }
}

// In a child process: saves a song of 200 KB of samples over a small song
// file into a folder that cannot take it. Returns what went wrong, empty
// when the save failed as it should: false, the message shown with the
// system's reason, the old file kept, no temporary left.
std::string SaveIntoTooLittleRoom(const std::string& folder, const std::string& reason)
{
    const std::string path = folder + "/keep.qsx";
    Song old;
    RecordingUi ui;
    if (!SaveSongDocument(old.song, path, ui))
        return "the first save failed";
    const Bytes before = ReadFile(path);

    // 100000 16-bit samples make 200,000 bytes, far beyond the 64 KB room both callers give.
    Song big;
    if (!big.song.GetWaveTable().AllocWave(0, 100000, "big"))
        return "no wave";
    int16_t* samples = big.song.GetWaveTable().Wave(0)->Layer(0)->samples;
    for (int i = 0; i < 100000; ++i)
        samples[i] = static_cast<int16_t>(i * 7919);
    RecordingUi failing;
    if (SaveSongDocument(big.song, path, failing))
        return "the save succeeded";
    // The expected message is "Can't write" and the path, with the system's reason on the next
    // line.
    if (failing.messages != std::vector<std::string>{"Can't write '" + path + "'\n" + reason})
        return failing.messages.empty() ? "no message" : "message: " + failing.messages[0];
    if (ReadFile(path) != before)
        return "the old file changed";
    // Only keep.qsx may remain; any other entry is a leftover temporary.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    if (left != std::vector<std::string>{"keep.qsx"})
        return "a temporary was left";
    return {};
}

// Exit code 0: as it should; 1: wrong (the reason on stderr); 2: the room
// could not be made here.
constexpr int NoRoomHere = 2;

// Runs run in a forked child and returns its exit code, or 128 plus the signal number if a signal
// ended it. The child leaves through _exit, so no exit handlers run and no stdio buffers copied
// from the parent are flushed; its limits and namespaces end with it.
int InChild(const std::function<int()>& run)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(run());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Turns SaveIntoTooLittleRoom's result into an exit code: 0 when it is empty, otherwise the text
// goes to stderr and the code is 1.
int Report(const std::string& failure)
{
    if (failure.empty())
        return 0;
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
}

TEST(SongRoundTrip, ASaveThatRunsOutOfRoomSaysSoAndKeepsTheOldFile)
{
    TempDir dir;
    // A file-size limit: the writes fail with EFBIG.
    EXPECT_EQ(InChild([&] {
                  // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of
                  // ending the process.
                  signal(SIGXFSZ, SIG_IGN);
                  const rlimit limit{64 * 1024, 64 * 1024};
                  setrlimit(RLIMIT_FSIZE, &limit);
                  return Report(SaveIntoTooLittleRoom(dir.path, "File too large"));
              }),
              0);

    // A full device: a 64 KB memory file system of the child's own, mounted
    // in a mount namespace that ends with it (ENOSPC).
    const std::string room = dir.File("room");
    ASSERT_EQ(mkdir(room.c_str(), 0700), 0);
    const int full = InChild([&] {
        // Without root, a new user namespace gives the rights the new mount namespace needs.
        const int spaces = geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
        // Making / recursively private keeps the tmpfs mount from spreading back to the parent's
        // namespace.
        if (unshare(spaces) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", room.c_str(), "tmpfs", 0, "size=64k") != 0)
            return NoRoomHere;
        return Report(SaveIntoTooLittleRoom(room, "No space left on device"));
    });
    // The file-size case has already run, so the test is skipped here rather than failed.
    if (full == NoRoomHere)
        GTEST_SKIP() << "no memory file system can be mounted here; the file-size limit was tested";
    EXPECT_EQ(full, 0);
}

// Whatever the path holds, a save either goes through without touching
// anything but the file it lands in, or is refused with the system's reason
// and leaves the folder as it was (no temporary either).
TEST(SongRoundTrip, ASaveOverWhatThePathHoldsGoesThroughOrSaysWhyNot)
{
    // Each kind makes something at the path before the save and names the entry the file lands in,
    // plus the reason expected when the save is refused.
    for (const outputkinds::Kind& kind : outputkinds::Kinds(".qsx")) {
        SCOPED_TRACE(kind.what);
        TempDir dir;
        if (!kind.make(dir.path)) {
            std::printf("skipped, cannot be made here: %s\n", kind.what);
            continue;
        }
        std::map<std::string, std::string> before = outputkinds::Snapshot(dir.path);
        // The owner of the entry the file lands in, taken before the save. When it is empty there
        // is nothing to compare afterwards.
        const std::string ownership = outputkinds::Ownership(dir.File(kind.landsIn));
        Song song;
        RecordingUi ui;
        const std::string path = dir.File(kind.name);
        const bool saved = SaveSongDocument(song.song, path, ui);
        std::map<std::string, std::string> after = outputkinds::Snapshot(dir.path);
        // An empty reason means the save is expected to go through.
        if (kind.reason.empty()) {
            EXPECT_TRUE(saved);
            EXPECT_EQ(ui.messages, std::vector<std::string>{});
            // The landed file must start with the song file's signature "Quom".
            EXPECT_EQ(outputkinds::ReadText(dir.File(kind.landsIn)).substr(0, 4), "Quom");
            if (!ownership.empty()) {
                EXPECT_EQ(outputkinds::Ownership(dir.File(kind.landsIn)), ownership);
            }
            // Removing the landed entry from both snapshots leaves every other entry to be
            // compared unchanged.
            before.erase(kind.landsIn);
            after.erase(kind.landsIn);
        } else {
            EXPECT_FALSE(saved);
            // A refusal when the path is opened reads "Can't open", unlike the write failures that
            // read "Can't write".
            EXPECT_EQ(ui.messages, std::vector<std::string>{"Can't open '" + path + "'\n" + kind.reason});
        }
        EXPECT_EQ(after, before);
    }
}

// A save over a file of another user, by one who may not give the new file
// that owner, goes through and says whose the file is now.
TEST(SongRoundTrip, ASaveThatCannotKeepTheOwnerSaysSo)
{
    TempDir dir;
    // A world-writable folder and file let nobody replace the file, while its owner stays the user
    // who made it.
    ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
    const std::string path = dir.File("song.qsx");
    outputkinds::WriteText(path, outputkinds::OldContents);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    std::string messages;
    // The lambda's text, made of the result and each message joined by '|', comes back in
    // messages.
    const bool ran = outputkinds::RunAsNobody(
        [&] {
            Song song;
            RecordingUi ui;
            std::string shown = SaveSongDocument(song.song, path, ui) ? "saved" : "not saved";
            for (const std::string& m : ui.messages)
                shown += "|" + m;
            return shown;
        },
        messages);
    // The test is skipped only when not the superuser; a failure while running as root is
    // reported.
    if (!ran && geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to act as nobody";
    ASSERT_TRUE(ran) << messages;
    EXPECT_EQ(outputkinds::ReadText(path).substr(0, 4), "Quom");
    // The first line holds the result and the start of the first message; the ownership note
    // follows after a newline.
    EXPECT_EQ(messages.substr(0, messages.find('\n')), "saved|Saved '" + path + "'");
    EXPECT_NE(messages.find("\nThe owner (root) and group (root) could not be kept: the file now belongs to nobody"),
              std::string::npos)
        << messages;
}

}  // namespace
