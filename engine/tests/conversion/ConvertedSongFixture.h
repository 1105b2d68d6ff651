// Inputs turned into song files by the converter's core, opened by the
// engine with the build's own tracker machine from the bin folder (or with
// the tracker's code built in, where a test looks at its voices), and played
// through the player's own callback.
#pragma once

#include "core/RunContext.h"
#include "core/convert/ConvertDriver.h"

#include "events/EventTimer.h"
#include "graph/MachineType.h"
#include "host/HostCallbacksImpl.h"
#include "host/MidiOutDevices.h"
#include "hostmachine/HostMachine.h"
#include "pattern/Pattern.h"
#include "player/Playback.h"
#include "player/Player.h"
#include "registry/MachineTypeRegistry.h"
#include "song/Song.h"
#include "songfile/SongDocumentIo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

inline std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct LogText : m2quom::LogSink {
    std::string drawn;
    void newLine() override { drawn += '\n'; }
    void text(std::string_view t) override { drawn += t; }
    void dot() override {}
};

struct RecordingUi : CSongFileUi {
    std::string messages;
    void ShowMessage(const std::string& text) override { messages += text + '\n'; }
};

// The index of a track parameter of a pattern, -1 when it has none.
inline int TrackParam(CPattern& pattern, const char* name)
{
    for (int p = 0; p < pattern.GetParamCount(2); ++p)
        if (std::string(pattern.GetParamDesc(2, p)->desc->name) == name)
            return p;
    return -1;
}

class ConvertedSong : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* bin = std::getenv("QUOM_TEST_BIN");
        ASSERT_NE(bin, nullptr);
        folder = fs::temp_directory_path() / ("quom-converted-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        fs::copy_file(CONVERTER_CATALOG, folder / "machines.ini", fs::copy_options::overwrite_existing);
        registry.RegisterMaster();
        registry.LoadAll(std::string(bin) + "/");
        ASSERT_NE(registry.FindMachineType("Vantrel Tracker"), nullptr) << "no tracker machine under " << bin;
    }
    void TearDown() override
    {
        if (song)
            song->Stop(true);
        player.reset();
        hostCallbacks.reset();
        song.reset();
        fs::remove_all(folder);
    }

    // The input converted into a song file in the test's folder (".qsn" for
    // a song without waves); empty when the converter refused it (the log
    // says why).
    fs::path Convert(const fs::path& input, const m2quom::ConverterOptions& options, std::string& log)
    {
        m2quom::RunSettings settings;
        settings.options = options;
        m2quom::RunContext ctx(settings, m2quom::ConverterPaths::inFolder(folder), cancel);
        LogText sink;
        ctx.log.setSink(&sink);
        const fs::path out = folder / (input.stem().string() + (options.dowave == 1 ? ".qsn" : ".qsx"));
        bool written = false;
        try {
            written = m2quom::convert_file(ctx, input.string(), out.string());
        } catch (const m2quom::RunFatal&) {
        }
        log = sink.drawn;
        return written ? out : fs::path();
    }

    // A song wired as the program wires its own, then opened from path; its
    // machine types come from types, the build's libraries when null.
    bool Open(const fs::path& path, const CMachineTypeFinder* types = nullptr)
    {
        if (song)
            song->Stop(true);
        player.reset();
        hostCallbacks.reset();
        song = std::make_unique<CSong>(types ? types : &registry,
                                       CSongServices{.playback = &playback, .eventTimer = &timer});
        hostCallbacks = std::make_unique<CHostCallbacksImpl>(*song, song->GetWaveTable(), timer, midiOut);
        song->SetHostCallbacks(hostCallbacks.get());
        if (!song->OnNewDocument())
            return false;
        ui.messages.clear();
        if (!OpenSongDocument(*song, path.string(), ui))
            return false;
        EXPECT_EQ(EffectsWithNoValueData(), 0) << path << ": effects with the no-value byte as their data";
        return true;
    }

    // Rows of the song's patterns whose effect has data 255, the tracker's
    // "no value": the tracker would see no data, and the effect do nothing.
    int EffectsWithNoValueData() const
    {
        int found = 0;
        for (CHostMachine* machine : song->Machines())
            for (const auto& [name, pattern] : machine->patterns) {
                const int effect = TrackParam(*pattern, "Effect");
                const int data = TrackParam(*pattern, "Effect Data");
                if (effect < 0 || data < 0)
                    continue;
                for (int track = 0; track < pattern->GetTrackColumnCount(); ++track)
                    for (int row = 0; row < pattern->GetRowCount(); ++row)
                        found += *pattern->GetValuePtr(row, 2, track, effect) != 0 &&
                                 *pattern->GetValuePtr(row, 2, track, data) == 0xFF;
            }
        return found;
    }

    // Starts the song from its beginning.
    void StartPlaying()
    {
        player = std::make_unique<CPlayer>(*song, *song);
        song->Play();
        left.clear();
    }

    // Renders frames more through the player's callback, keeping the left channel.
    void Play(int frames)
    {
        while (frames > 0) {
            int n = std::min(frames, 256);
            const float* out = player->AudioCallback(&n);
            ASSERT_GT(n, 0);
            for (int i = 0; i < n; ++i)
                left.push_back(out[2 * i]);
            frames -= n;
        }
    }

    // The loudest sample rendered from a frame on.
    float LoudestFrom(size_t frame) const
    {
        float loudest = 0.0f;
        for (size_t i = frame; i < left.size(); ++i)
            loudest = std::max(loudest, std::abs(left[i]));
        return loudest;
    }

    fs::path folder;
    m2quom::CancelToken cancel;
    CMachineTypeRegistry registry;
    CMidiOutDevices midiOut;
    // Lent to every song opened, as the session lends its own.
    CPlayback playback;
    CEventTimer timer;
    std::unique_ptr<CSong> song;
    std::unique_ptr<CHostCallbacksImpl> hostCallbacks;
    std::unique_ptr<CPlayer> player;
    RecordingUi ui;
    std::vector<float> left;
};
