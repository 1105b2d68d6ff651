// Songs the converter merges or transforms open in the engine and play what
// their inputs held; a song the engine saves lists in the converter.
#include "ConvertedSongFixture.h"
#include "GoldenText.h"

#include "core/song/SongMerge.h"
#include "sequence/SeqTrack.h"
#include "wave/WaveTable.h"

#include <cmath>

namespace {

// Where the game's modules are installed; tests that need them skip when a file is missing.
const fs::path Musics = "/usr/share/games/tecnoballz/musics";

// Adds conversion and merge helpers to ConvertedSong. ShapeOf and Open replace the fixture's
// current song, so a test takes each song's Shape before opening the next.
class MergedSong : public ConvertedSong {
protected:
    // A shipped module converted with these options; skips when absent.
    fs::path Module(const char* name, int dotsplit)
    {
        const fs::path module = Musics / name;
        // An absent module gives an empty path, which callers turn into a skip.
        if (!fs::exists(module))
            return {};
        m2quom::ConverterOptions options;
        options.dotsplit = dotsplit;
        std::string log;
        const fs::path song = Convert(module, options, log);
        // A failed conversion records a failure but still returns an empty path, so the caller's
        // skip cannot hide it.
        EXPECT_FALSE(song.empty()) << log;
        return song;
    }

    // merge_songs with these settings; the output, or empty with the log in `log`.
    fs::path Merge(const fs::path& first, const fs::path& second, m2quom::RunSettings settings, const char* name)
    {
        // The run works in the test folder, and its log goes to sink so a fatal error can report
        // what was written.
        m2quom::RunContext ctx(settings, m2quom::ConverterPaths::inFolder(folder), cancel);
        LogText sink;
        ctx.log.setSink(&sink);
        ctx.loadCatalog();
        const fs::path out = folder / name;
        // merge_songs reports a fatal error by throwing RunFatal; that becomes a test failure
        // carrying the captured log, and the helper returns an empty path.
        try {
            m2quom::merge_songs(ctx, first.string(), second.string(), out.string());
        } catch (const m2quom::RunFatal&) {
            ADD_FAILURE() << sink.drawn;
            return {};
        }
        return out;
    }

    // A song's outline: for each machine its name and its patterns' names and row counts, for each
    // sequence track its machine's index and the positions holding events, and the song end.
    struct Shape {
        std::vector<std::string> machines;
        std::vector<std::vector<std::pair<std::string, int>>> patterns; // name, rows
        std::vector<std::pair<int, std::vector<int>>> tracks;           // machine, event positions
        int songEnd = 0;
    };
    Shape ShapeOf(const fs::path& path)
    {
        Shape s;
        EXPECT_TRUE(Open(path)) << ui.messages;
        EXPECT_EQ(ui.messages, "");
        for (CHostMachine* m : song->Machines()) {
            s.machines.push_back(m->GetName());
            s.patterns.emplace_back();
            // Patterns are listed in the container's order, so two songs with the same patterns
            // give equal lists.
            for (const auto& [name, pattern] : m->patterns)
                s.patterns.back().emplace_back(name, pattern->GetRowCount());
        }
        for (const auto& track : song->Tracks()) {
            std::vector<int> positions;
            // Only positions of non-empty events are recorded; the events' contents are not.
            for (size_t p = 0; p < track->Events().size(); ++p)
                if (!track->Events()[p].IsEmpty())
                    positions.push_back(static_cast<int>(p));
            s.tracks.emplace_back(song->GetMachineIndex(track->GetMachine()), positions);
        }
        s.songEnd = song->songEnd.load();
        return s;
    }

    // Peak absolute value; the tests take anything above 1.0f as sound.
    static float Loudest(const std::vector<float>& samples)
    {
        float loudest = 0.0f;
        for (float v : samples)
            loudest = std::max(loudest, std::abs(v));
        return loudest;
    }
};

TEST_F(MergedSong, ASongTheEngineSavesListsInTheConverter)
{
    // Builds an empty song in place of the fixture's, wired to the fixture's playback, timer and
    // MIDI out.
    song = std::make_unique<CSong>(&registry, CSongServices{.playback = &playback, .eventTimer = &timer});
    hostCallbacks = std::make_unique<CHostCallbacksImpl>(*song, song->GetWaveTable(), timer, midiOut);
    song->SetHostCallbacks(hostCallbacks.get());
    ASSERT_TRUE(song->OnNewDocument());
    CHostMachine* lead = song->NewMachine("Vantrel Tracker", "Lead");
    ASSERT_NE(lead, nullptr);
    lead->x = 0.5f;
    lead->y = -0.25f;
    ASSERT_EQ(lead->SetTrackCount(2), 2);
    ASSERT_TRUE(ConnectMachines(lead, song->Machines().front(), ConnectionPanCentre));
    // The intro has 4 rows and the verse 2; the intro's first note in row 0 also names wave 1, and
    // the second track has a note in row 2.
    CPattern* intro = lead->NewPattern("intro", 4);
    CPattern* verse = lead->NewPattern("verse", 2);
    ASSERT_TRUE(intro && verse);
    const int note = TrackParam(*intro, "Note");
    const int waveParam = TrackParam(*intro, "Wave");
    *intro->GetValuePtr(0, ParameterGroupTrack, 0, note) = 0x41;
    *intro->GetValuePtr(0, ParameterGroupTrack, 0, waveParam) = 1;
    *intro->GetValuePtr(2, ParameterGroupTrack, 1, note) = 0x48;
    *verse->GetValuePtr(1, ParameterGroupTrack, 0, note) = 0xFF;
    CWaveTable& waves = song->GetWaveTable();
    ASSERT_TRUE(waves.AllocWave(0, 6, "blip"));
    CWave* blip = waves.Wave(0);
    ASSERT_TRUE(blip->EnsureEnvelopes(1));
    // An envelope of three points falling from 65535 to 0.
    ASSERT_TRUE(blip->SetEnvelopePoints(0, {{0, 65535}, {32768, 20000}, {65535, 0}}));
    CSeqTrack* track = song->AddTrack(lead);
    ASSERT_NE(track, nullptr);
    // Sequence events sit at positions 0 and 4, and the song end is set to 8.
    ASSERT_TRUE(track->SetEvent(0, "intro", false));
    ASSERT_TRUE(track->SetEvent(4, "verse", true));
    song->songEnd.store(8);
    song->infoText = "made in the engine";
    const fs::path file = folder / "engine-song.qsx";
    ASSERT_TRUE(SaveSongDocument(*song, file.string(), ui)) << ui.messages;

    m2quom::RunSettings settings;
    settings.options.dolist = 1;
    settings.options.verbose = 1;
    settings.options.do_mscale1 = 1;
    m2quom::RunContext ctx(settings, m2quom::ConverterPaths::inFolder(folder), cancel);
    LogText sink;
    ctx.log.setSink(&sink);
    // The listing goes to sink and is compared with the golden text, so any change to the song
    // built above or to these options means updating the golden file.
    m2quom::list_song_file(ctx, file.string());
    expectGolden(fs::path(CONVERSION_GOLDEN) / "engine-song.txt", sink.drawn);
}

TEST_F(MergedSong, TwoConvertedModulesPlayTogether)
{
    const fs::path first = Module("high-score.mod", 1);
    const fs::path second = Module("area3-game.mod", 1);
    if (first.empty() || second.empty())
        GTEST_SKIP() << "tecnoballz-data is not installed";
    const Shape a = ShapeOf(first);
    const Shape b = ShapeOf(second);
    // The first song's highest used wave slot plus one, where the second song's waves are expected
    // to start. Example: if the first uses slots 0 to 14, the shift is 15, so the second's slot 3
    // is looked for at 18.
    const int waveShift = [&] {
        EXPECT_TRUE(Open(first));
        int highest = -1;
        for (int slot = 0; slot < CWaveTable::SlotCount; ++slot)
            if (song->GetWaveTable().Wave(slot))
                highest = slot;
        return highest + 1;
    }();

    // As "Merge after conversion" with the converter's output merges.
    m2quom::RunSettings settings;
    settings.options.do_mscale2 = 1;
    settings.options.do_mishift2 = 1;
    const fs::path merged = Merge(first, second, settings, "merged.qsx");
    ASSERT_FALSE(merged.empty());
    const Shape m = ShapeOf(merged);

    // The machines, patterns and sequence tracks of both.
    ASSERT_EQ(m.machines.size(), a.machines.size() + b.machines.size() - 1);
    // The second song's machine k lands at k + shift. Example: two machines in each song give
    // three merged, with the second's tracker at index 2.
    const size_t shift = a.machines.size() - 1;
    for (size_t k = 0; k < a.machines.size(); ++k)
        EXPECT_EQ(m.patterns[k], a.patterns[k]) << k;
    for (size_t k = 1; k < b.machines.size(); ++k) {
        EXPECT_EQ(m.machines[k + shift], b.machines[k]) << k;
        EXPECT_EQ(m.patterns[k + shift], b.patterns[k]) << k;
    }
    std::vector<std::pair<int, std::vector<int>>> tracks = a.tracks;
    // Tracks on the second song's master are not carried over; its other tracks follow the first
    // song's, with machine indexes shifted.
    for (const auto& [machine, positions] : b.tracks)
        if (machine != 0)
            tracks.emplace_back(machine + static_cast<int>(shift), positions);
    EXPECT_EQ(m.tracks, tracks);
    // The second song's waves after the first's, samples and all.
    EXPECT_TRUE(Open(second));
    std::vector<std::pair<int, int>> secondWaves;
    for (int slot = 0; slot < CWaveTable::SlotCount; ++slot)
        if (const CWave* w = song->GetWaveTable().Wave(slot))
            secondWaves.emplace_back(slot + waveShift, w->Layer(0)->sampleCount);
    ASSERT_TRUE(Open(merged));
    for (const auto& [slot, samples] : secondWaves) {
        const CWave* w = song->GetWaveTable().Wave(slot);
        ASSERT_NE(w, nullptr) << slot;
        EXPECT_EQ(w->Layer(0)->sampleCount, samples) << slot;
        EXPECT_FALSE(w->HasMissingSamples());
    }

    // The first song sounds as it is; the second's generators sound once
    // they are connected to the master, the first's taken away.
    StartPlaying();
    Play(44100);
    EXPECT_GT(Loudest(left), 1.0f);
    ASSERT_TRUE(Open(merged));
    CHostMachine* master = song->Machines().front();
    for (size_t k = 1; k < song->Machines().size(); ++k) {
        CHostMachine* machine = song->Machines()[k];
        // Machines up to index shift are the first song's, and the rest are the second's.
        if (k <= shift)
            ASSERT_TRUE(DisconnectMachines(machine, master));
        else
            ASSERT_TRUE(ConnectMachines(machine, master, ConnectionPanCentre));
    }
    StartPlaying();
    Play(3 * 44100);
    EXPECT_GT(Loudest(left), 1.0f);
}

TEST_F(MergedSong, BlowUpAndRepeatGiveTheRowsAndPositionsAsked)
{
    const fs::path first = Module("high-score.mod", 1);
    if (first.empty())
        GTEST_SKIP() << "tecnoballz-data is not installed";
    const Shape a = ShapeOf(first);
    // The rows a minute of the first song, read while ShapeOf has left it as the open song.
    const int rowsPerMinute = playback.timing.info.beatsPerMinute * playback.timing.info.ticksPerBeat;
    m2quom::RunSettings settings;
    // Blow-up 2 doubles each pattern's rows and every event position; repeat 3 lays the sequence
    // down three times, so the song end grows sixfold. Example: song end 64 and an event at 16
    // give events at 32, 160 and 288.
    settings.options.blow_up = 2;
    settings.options.song_repeat = 3;
    const fs::path blown = Merge(first, {}, settings, "blown.qsx");
    ASSERT_FALSE(blown.empty());
    const Shape m = ShapeOf(blown);
    ASSERT_EQ(m.machines, a.machines);
    for (size_t k = 0; k < a.patterns.size(); ++k) {
        ASSERT_EQ(m.patterns[k].size(), a.patterns[k].size());
        for (size_t p = 0; p < a.patterns[k].size(); ++p)
            EXPECT_EQ(m.patterns[k][p].second, 2 * a.patterns[k][p].second) << k << " " << p;
    }
    EXPECT_EQ(m.songEnd, 6 * a.songEnd);
    ASSERT_EQ(m.tracks.size(), a.tracks.size());
    for (size_t t = 0; t < a.tracks.size(); ++t) {
        std::vector<int> expected;
        for (int pass = 0; pass < 3; ++pass)
            for (int position : a.tracks[t].second)
                expected.push_back(2 * position + pass * 2 * a.songEnd);
        EXPECT_EQ(m.tracks[t].second, expected) << t;
    }
    StartPlaying();
    Play(256);
    // Twice the rows a minute, past 512 BPM with more ticks a beat.
    EXPECT_NEAR(playback.timing.info.beatsPerMinute * playback.timing.info.ticksPerBeat, 2 * rowsPerMinute,
                0.005 * 2 * rowsPerMinute);
}

TEST_F(MergedSong, ACloneSoundsLikeItsSource)
{
    const fs::path first = Module("high-score.mod", 0);
    if (first.empty())
        GTEST_SKIP() << "tecnoballz-data is not installed";
    m2quom::RunSettings settings;
    settings.clone_source = 1;
    settings.options.clone2 = 1;
    settings.options.clone_wave = 0;
    const fs::path cloned = Merge(first, {}, settings, "cloned.qsx");
    ASSERT_FALSE(cloned.empty());

    ASSERT_TRUE(Open(cloned)) << ui.messages;
    // Master, source and clone, in that order.
    ASSERT_EQ(song->Machines().size(), 3u);
    CHostMachine* source = song->Machines()[1];
    CHostMachine* clone = song->Machines()[2];
    EXPECT_EQ(clone->GetName(), "Clone Tracker");
    EXPECT_EQ(clone->GetTrackCount(), source->GetTrackCount());
    EXPECT_EQ(clone->patterns.size(), source->patterns.size());
    StartPlaying();
    Play(5 * 44100);
    // Copied before the clone's run overwrites left.
    const std::vector<float> original = left;
    ASSERT_GT(Loudest(original), 1.0f);

    ASSERT_TRUE(Open(cloned));
    CHostMachine* master = song->Machines().front();
    // Swaps which tracker feeds the master, so only the clone is heard.
    ASSERT_TRUE(DisconnectMachines(song->Machines()[1], master));
    ASSERT_TRUE(ConnectMachines(song->Machines()[2], master, ConnectionPanCentre));
    StartPlaying();
    Play(5 * 44100);
    // Both runs must give the same length of output, and then every sample must match within 1e-3.
    ASSERT_EQ(left.size(), original.size());
    size_t differing = 0;
    for (size_t i = 0; i < left.size(); ++i)
        differing += std::abs(left[i] - original[i]) > 1e-3f ? 1 : 0;
    EXPECT_EQ(differing, 0u);
}

}  // namespace
