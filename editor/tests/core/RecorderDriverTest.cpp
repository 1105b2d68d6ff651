// Recording a playing song through the real drivers: the wave file holds,
// frame by frame, what the driver received, and sox reads it with the
// driver's rate, two channels and the recorded length. The ALSA driver
// plays into a file device of the test configuration (a raw copy of every
// frame it was given) whose file is a pipe this test reads; the JACK driver
// plays to a client of this test on the running server, with names of its
// own.
#include "JackTestSupport.h"
#include "RecorderTestSupport.h"
#include "SessionTestSupport.h"

#include <driverhost/AudioDriverHost.h>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace recordertest;

namespace {

// A session on a real driver, playing the Test Noise machine.
struct PlayingSession {
    explicit PlayingSession(const std::string& settingsText)
        : settings(std::make_unique<platform::MemorySettingsStorage>(settingsText))
    {
        SongSessionSetup setup;
        setup.settings = &settings;
        setup.messages = &messages;
        setup.machineTypes = &types;
        session = std::make_unique<CSongSession>(setup);
        started = session->StartAudioDriver(std::string(EDITOR_TEST_PROGRAM) + "/WaveOutput") == AudioDriverStart::Ready;
        session->LoadMachineTypes(EDITOR_TEST_PROGRAM);
        session->CreateSong();
        if (const CMachineType* noise = types.FindMachineType("Test Noise")) {
            CHostMachine* machine = session->Machines().AddMachine(*noise, "Noise", 0.0f, 0.0f);
            session->Machines().Connect(machine, session->Song().Machines().front(), 16384);
        }
        session->Transport().Play();
    }
    ~PlayingSession()
    {
        session.reset();
        types.FreeAll();
    }
    // Records until frames are in the file, from a moment the driver has
    // been playing for a while.
    bool Record(const std::string& path, uint32_t frames)
    {
        CHardDiskRecorder& recorder = session->Recorder();
        recorder.SetOutputFile(path);
        if (!recorder.StartIfReady(session->SampleRate()))
            return false;
        const bool enough = WaitUntil([&] { return recorder.FramesWritten() >= frames; });
        recorder.Stop();
        return enough;
    }

    // The messages for the user so far, one a line.
    std::string Told()
    {
        std::lock_guard hold(messages.guard);
        std::string text;
        for (const std::string& message : messages.texts)
            text += message + "\n";
        return text;
    }

    RecordedMessages messages;
    platform::Settings settings;
    CMachineTypeRegistry types;
    std::unique_ptr<CSongSession> session;
    bool started = false;
};

// What the ALSA driver plays, read from the named pipe its file device
// writes into. The null device beneath takes frames as fast as they come,
// many times faster than a sound card, so that a disk writer kept off the
// processor a moment on a loaded machine truly falls seconds behind. While
// a recording runs the listener reads only as far ahead of the recorder's
// file as a card's buffers would let the driver be: the full pipe holds the
// driver in its write, as a card's clock would.
class PipeListener {
public:
    explicit PipeListener(const std::string& path)
    {
        if (mkfifo(path.c_str(), 0600) == 0)
            fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd >= 0)
            reader = std::thread([this] { Read(); });
    }
    ~PipeListener() { Finish(); }
    bool Open() const { return fd >= 0; }

    // Reads nothing after the current chunk, until Follow or Free.
    void Hold()
    {
        std::unique_lock lock(guard);
        mode = Mode::Hold;
        changed.wait(lock, [this] { return held || finished; });
    }
    // Reads on while the frames read from now on stay within `lead` of
    // `written` (the frames in the recording's file).
    void Follow(std::function<uint32_t()> written, uint64_t lead)
    {
        std::lock_guard lock(guard);
        follow = std::move(written);
        followLead = lead;
        followFrom = bytes / 4;
        mode = Mode::Follow;
        changed.notify_all();
    }
    void Free()
    {
        std::lock_guard lock(guard);
        mode = Mode::Free;
        changed.notify_all();
    }
    // Once the driver has closed: everything it played.
    std::vector<int16_t> Finish()
    {
        {
            std::lock_guard lock(guard);
            finished = true;
            changed.notify_all();
        }
        if (reader.joinable())
            reader.join();
        if (fd >= 0)
            close(fd);
        fd = -1;
        std::vector<int16_t> samples(played.size() / 2);
        std::memcpy(samples.data(), played.data(), samples.size() * 2);
        return samples;
    }

private:
    enum class Mode { Free, Hold, Follow };

    // Whether the reader may take the next chunk; waits a moment when not.
    bool MayRead()
    {
        std::unique_lock lock(guard);
        if (mode == Mode::Hold) {
            held = true;
            changed.notify_all();
            changed.wait(lock, [this] { return mode != Mode::Hold || finished; });
            held = false;
            return false;
        }
        if (mode == Mode::Follow && bytes / 4 - followFrom >= follow() + followLead) {
            changed.wait_for(lock, std::chrono::milliseconds(1));
            return false;
        }
        return true;
    }
    void Read()
    {
        char chunk[16384];
        for (;;) {
            {
                std::lock_guard lock(guard);
                if (finished)
                    return;
            }
            if (!MayRead())
                continue;
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0)
                continue;
            const ssize_t got = read(fd, chunk, sizeof chunk);
            if (got > 0) {
                played.insert(played.end(), chunk, chunk + got);
                std::lock_guard lock(guard);
                bytes += static_cast<uint64_t>(got);
            } else if (got == 0) {
                // No writer (the device is not open): wait for one.
                std::unique_lock lock(guard);
                changed.wait_for(lock, std::chrono::milliseconds(1));
            }
        }
    }

    int fd = -1;
    std::thread reader;
    std::vector<char> played;  // the reader's until it was joined
    std::mutex guard;
    std::condition_variable changed;
    // Under guard:
    Mode mode = Mode::Free;
    bool held = false;
    bool finished = false;
    uint64_t bytes = 0;
    std::function<uint32_t()> follow;
    uint64_t followLead = 0;
    uint64_t followFrom = 0;
};

// Where the recording starts in what the driver played: empty when its
// frames are there in one run. Every place its first frames stand is tried:
// a recording that begins in a silent stretch (a block the player left
// silent on a loaded machine) also matches the silence the device began
// with.
std::string FindRun(const std::vector<int16_t>& played, const std::vector<int16_t>& recorded)
{
    if (recorded.size() < 64)
        return "recorded only " + std::to_string(recorded.size() / 2) + " frames";
    std::string partial;
    for (size_t at = 0; at + recorded.size() <= played.size(); at += 2) {
        if (!std::equal(recorded.begin(), recorded.begin() + 64, played.begin() + static_cast<long>(at)))
            continue;
        if (std::equal(recorded.begin(), recorded.end(), played.begin() + static_cast<long>(at)))
            return {};
        if (partial.empty())
            partial = "the recording leaves the driver's frames at frame " + std::to_string(at / 2);
    }
    return partial.empty() ? "the recording's first frames were never played" : partial;
}

void ExpectSoxReads(const std::string& path, int rate, uint32_t frames)
{
    EXPECT_EQ(Soxi("-r", path), std::to_string(rate));
    EXPECT_EQ(Soxi("-c", path), "2");
    EXPECT_EQ(Soxi("-b", path), "16");
    EXPECT_EQ(Soxi("-s", path), std::to_string(frames));
}

TEST(RecorderDriver, RecordsWhatTheAlsaDriverPlays)
{
    TempFolder folder;
    const std::string take = folder / "take.wav";
    PipeListener listener(folder / "played.pipe");
    ASSERT_TRUE(listener.Open());
    {
        PlayingSession playing("[Settings]\nAudioDriver=ALSA\n[ALSA]\nDevice=quom_capture:FILE=" +
                               folder / "played.pipe" + "\nSampleRate=48000\nPeriodFrames=600\nBufferFrames=2400\n");
        // Declared after the session, so the driver is let go before it
        // is stopped, whatever ends the test.
        struct FreeOnExit {
            PipeListener& listener;
            ~FreeOnExit() { listener.Free(); }
        } freeOnExit{listener};
        ASSERT_TRUE(playing.started);
        ASSERT_EQ(playing.session->SampleRate(), 48000);
        CAudioDriverHost& drivers = *playing.session->Drivers();
        ASSERT_TRUE(WaitUntil([&] { return drivers.WritePosition() > 9600; })) << playing.Told();
        // The recording starts while the driver waits on the pipe; from
        // then on the driver is at most the lead, the pipe and the device's
        // buffers (about 24000 frames) ahead of the file: a quarter of the
        // recorder's ring. The lead is larger than those buffers, so the
        // frames the file waits for are always on their way.
        listener.Hold();
        CHardDiskRecorder& recorder = playing.session->Recorder();
        recorder.SetOutputFile(take);
        ASSERT_TRUE(recorder.StartIfReady(playing.session->SampleRate()));
        listener.Follow([&recorder] { return recorder.FramesWritten(); }, 96000);
        const bool enough = WaitUntil([&] { return recorder.FramesWritten() >= 24000; });
        recorder.Stop();
        listener.Free();
        ASSERT_TRUE(enough);
        // The driver's frames after the recording, too, so the run is whole.
        const int after = drivers.WritePosition();
        ASSERT_TRUE(WaitUntil([&] { return drivers.WritePosition() > after + 4800; }));
        std::lock_guard hold(playing.messages.guard);
        EXPECT_EQ(playing.messages.texts, std::vector<std::string>{});
    }  // the driver closes: the pipe has had every frame
    const std::vector<int16_t> played = listener.Finish();
    const WaveFileContents file = ReadWave(take);
    ASSERT_TRUE(file.valid);
    EXPECT_EQ(file.rate, 48000u);
    EXPECT_EQ(FindRun(played, file.samples), "");
    ExpectSoxReads(take, 48000, file.factFrames);
}

// A recording keeps one rate: it ends before the driver is switched or
// configured anew.
TEST(RecorderDriver, TheRecordingEndsBeforeTheDriverChanges)
{
    TempFolder folder;
    PlayingSession playing("[Settings]\nAudioDriver=ALSA\n[ALSA]\nDevice=quom_null\nSampleRate=48000\n"
                           "[Silent]\nSampleRate=22050\n");
    ASSERT_TRUE(playing.started);
    CAudioDriverHost& drivers = *playing.session->Drivers();
    CHardDiskRecorder& recorder = playing.session->Recorder();
    int silent = -1;
    for (size_t i = 0; i < drivers.Drivers().size(); ++i)
        if (drivers.Drivers()[i].name == "Silent")
            silent = static_cast<int>(i);
    ASSERT_GE(silent, 0);
    recorder.SetOutputFile(folder / "switch.wav");
    ASSERT_TRUE(recorder.StartIfReady(playing.session->SampleRate()));
    ASSERT_TRUE(WaitUntil([&] { return recorder.FramesWritten() > 0; }));
    ASSERT_TRUE(drivers.Switch(silent, &playing.session->Song()));
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(playing.session->SampleRate(), 22050);
    const WaveFileContents file = ReadWave(folder / "switch.wav");
    ASSERT_TRUE(file.valid);
    EXPECT_EQ(file.rate, 48000u);
    EXPECT_EQ(file.factFrames, recorder.FramesWritten());

    ASSERT_TRUE(recorder.StartIfReady(playing.session->SampleRate()));
    drivers.Configure();
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(ReadWave(folder / "switch.wav").rate, 22050u);
}

// A client of the test that keeps what it hears on two input ports.
class JackListener {
public:
    static constexpr size_t Capacity = 48000 * 20;

    explicit JackListener(const std::string& name)
    {
        client = jacktest::OpenWithin(name);
        if (!client)
            return;
        ears->ports[0] = jack_port_register(client, "in_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        ears->ports[1] = jack_port_register(client, "in_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client, &JackListener::Process, ears.get());
        jack_set_xrun_callback(client, &JackListener::Xrun, ears.get());
        jack_activate(client);
    }
    // libjack may never return from the close: what the callbacks use then
    // stays with the closing thread.
    ~JackListener() { jacktest::CloseWithin(client, ears); }
    bool Open() const { return client != nullptr; }
    int Rate() const { return client ? static_cast<int>(jack_get_sample_rate(client)) : 0; }
    bool Connect(const std::string& from, const char* to)
    {
        return jack_connect(client, from.c_str(), (std::string(jack_get_client_name(client)) + ":" + to).c_str()) == 0;
    }
    size_t Count() const { return ears->count.load(std::memory_order_acquire); }
    int Cycles() const { return ears->cycles.load(std::memory_order_acquire); }
    // Cycles in which some client of the server did not finish in time; a
    // port's buffer may then be heard stale or half written.
    int Xruns() const { return ears->xruns.load(std::memory_order_acquire); }
    // What was heard as the driver converts it: back on the 16-bit scale.
    std::vector<int16_t> Heard() const
    {
        std::vector<int16_t> samples;
        for (size_t i = 0; i < Count(); ++i) {
            samples.push_back(ToPcm16(ears->left[i] * 32768.0f));
            samples.push_back(ToPcm16(ears->right[i] * 32768.0f));
        }
        return samples;
    }

private:
    // What the client's callbacks use.
    struct Ears {
        jack_port_t* ports[2] = {};
        std::unique_ptr<float[]> left = std::make_unique<float[]>(Capacity);
        std::unique_ptr<float[]> right = std::make_unique<float[]>(Capacity);
        std::atomic<size_t> count{0};
        std::atomic<int> cycles{0};
        std::atomic<int> xruns{0};
    };

    // The server hands the port buffers over with a synchronisation the
    // thread checker does not see: this one copy is left out of its view.
    __attribute__((no_sanitize("thread"))) static void Copy(const float* from, float* to, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            to[i] = from[i];
    }
    static int Xrun(void* ears)
    {
        static_cast<Ears*>(ears)->xruns.fetch_add(1, std::memory_order_acq_rel);
        return 0;
    }
    static int Process(jack_nframes_t frames, void* arg)
    {
        auto* ears = static_cast<Ears*>(arg);
        const size_t at = ears->count.load(std::memory_order_relaxed);
        const size_t n = std::min<size_t>(frames, Capacity - at);
        Copy(static_cast<const float*>(jack_port_get_buffer(ears->ports[0], frames)), ears->left.get() + at, n);
        Copy(static_cast<const float*>(jack_port_get_buffer(ears->ports[1], frames)), ears->right.get() + at, n);
        ears->count.store(at + n, std::memory_order_release);
        ears->cycles.fetch_add(1, std::memory_order_release);
        return 0;
    }

    jack_client_t* client = nullptr;
    std::shared_ptr<Ears> ears = std::make_shared<Ears>();
};

// One recording through the JACK driver; empty when every frame matched.
// `disturbed` tells whether the server reported an xrun meanwhile.
std::string RecordThroughJack(int attempt, bool& disturbed)
{
    TempFolder folder;
    const std::string take = folder / "take.wav";
    const std::string id = std::to_string(getpid()) + "-" + std::to_string(attempt);
    const std::string player = "quom-rec-player-" + id;
    JackListener listener("quom-rec-listener-" + id);
    if (!listener.Open())
        return "no listening client";
    struct TellDisturbed {
        const JackListener& listener;
        bool& disturbed;
        ~TellDisturbed() { disturbed = listener.Xruns() > 0; }
    } tell{listener, disturbed};
    PlayingSession playing("[Settings]\nAudioDriver=JACK\n[JACK]\nClientName=" + player + "\nConnectPorts=0\n");
    if (!playing.started)
        return "no driver";
    if (playing.session->SampleRate() != listener.Rate())
        return "driver rate " + std::to_string(playing.session->SampleRate());
    if (!listener.Connect(player + ":out_left", "in_left") || !listener.Connect(player + ":out_right", "in_right"))
        return "ports not connected";
    const int rate = listener.Rate();
    if (!WaitUntil([&] { return listener.Count() > static_cast<size_t>(rate) / 2; }))
        return "heard nothing";
    const uint32_t frames = static_cast<uint32_t>(rate) / 2;
    if (!playing.Record(take, frames))
        return "recorded too little";
    // Past the server's latency, so that all of the recording was heard.
    const size_t after = listener.Count();
    if (!WaitUntil([&] { return listener.Count() > after + static_cast<size_t>(rate) / 2; }))
        return "heard too little";
    const WaveFileContents file = ReadWave(take);
    if (!file.valid || file.rate != static_cast<uint32_t>(rate))
        return "not a valid file at the server's rate";
    if (std::string run = FindRun(listener.Heard(), file.samples); !run.empty())
        return run;
    ExpectSoxReads(take, rate, file.factFrames);
    return {};
}

TEST(RecorderDriver, RecordsWhatTheJackDriverPlays)
{
    if (!jacktest::ServerAnswers()) {
        if (std::getenv("QUOM_JACK_RUNNING"))
            FAIL() << "QUOM_JACK_RUNNING is set, but no JACK server answers";
        GTEST_SKIP() << "no JACK server answers";
    }
    // On a loaded machine the dummy server lets cycles go by unfinished
    // (xruns), and what a client hears through them may be stale or half
    // written. Wrong frames in an undisturbed recording fail.
    std::string failures;
    for (int attempt = 0; attempt < 6; ++attempt) {
        bool disturbed = false;
        const std::string failure = RecordThroughJack(attempt, disturbed);
        if (failure.empty())
            return;
        ASSERT_TRUE(disturbed) << failure;
        failures += failure + "; ";
    }
    GTEST_SKIP() << "the server reported xruns in every recording: " << failures;
}

}  // namespace
