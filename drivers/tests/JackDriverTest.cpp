// The JACK driver against a running server: a client of the test's own
// records what the driver's ports play. Every client name carries the pid:
// other test processes use the same server.
#include "DriverLibrary.h"
#include "JackFaults.h"
#include "JackTestSupport.h"
#include "TestHost.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace drivertest {
namespace {

using namespace std::chrono_literals;

// A JACK client with two input ports that keeps the first frames it hears.
class Recorder {
public:
    static constexpr size_t Capacity = 48000;

    Recorder() : name_(jacktest::OwnName("quom-recorder")) {
        client_ = jacktest::OpenWithin(name_, static_cast<jack_options_t>(JackNoStartServer | JackUseExactName));
        if (client_ == nullptr) {
            return;
        }
        tape_->ports[0] = jack_port_register(client_, "in_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        tape_->ports[1] = jack_port_register(client_, "in_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client_, &Recorder::Process, tape_.get());
        jack_set_xrun_callback(client_, &Recorder::Xrun, tape_.get());
        tape_->ready.store(true, std::memory_order_release);
        jack_activate(client_);
    }

    // libjack may never return from the close: the callbacks' tape then
    // stays with the closing thread.
    ~Recorder() { jacktest::CloseWithin(client_, tape_); }

    jack_client_t* Client() const { return client_; }

    bool Connect(const std::string& from, const char* port) {
        return jack_connect(client_, from.c_str(), (name_ + ":" + port).c_str()) == 0;
    }

    // Starts recording once the server's graph connects both inputs, so
    // that no cycle is heard on one channel only.
    bool Arm() {
        const bool connected = jacktest::WaitUntil(
            [&] { return jack_port_connected(tape_->ports[0]) > 0 && jack_port_connected(tape_->ports[1]) > 0; });
        tape_->armed.store(connected, std::memory_order_release);
        return connected;
    }

    bool HasPort(const std::string& name) const {
        return jack_port_by_name(client_, name.c_str()) != nullptr;
    }

    // Waits until the recorder has heard `frames` frames after the first sound.
    bool WaitForSound(size_t frames) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            const size_t count = tape_->count.load(std::memory_order_acquire);
            size_t first = 0;
            while (first < count && tape_->left[first] == 0.0f) {
                ++first;
            }
            if (first < count && count - first >= frames) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    size_t Count() const { return tape_->count.load(std::memory_order_acquire); }
    // Cycles in which some client of the server did not finish in time; then
    // a port's buffer may be heard stale or half written.
    int Xruns() const { return tape_->xruns.load(std::memory_order_acquire); }
    float Left(size_t i) const { return tape_->left[i]; }
    float Right(size_t i) const { return tape_->right[i]; }

private:
    // The server hands a port's buffer from the driver's process thread to
    // ours with a synchronisation that the thread checker cannot see, so
    // this one copy is left out of its view.
    __attribute__((no_sanitize("thread"))) static void CopyFromPort(const float* from, float* to, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            to[i] = from[i];
        }
    }

    __attribute__((no_sanitize("thread"))) static bool IsSilent(const float* sample) { return *sample == 0.0f; }

    static int Xrun(void* arg) {
        static_cast<Tape*>(arg)->xruns.fetch_add(1, std::memory_order_acq_rel);
        return 0;
    }

    static int Process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<Tape*>(arg);
        if (!self->ready.load(std::memory_order_acquire)) {
            return 0;
        }
        self->cycles.fetch_add(1, std::memory_order_relaxed);
        if (!self->armed.load(std::memory_order_acquire)) {
            return 0;
        }
        const auto* left = static_cast<const float*>(jack_port_get_buffer(self->ports[0], frames));
        const auto* right = static_cast<const float*>(jack_port_get_buffer(self->ports[1], frames));
        const size_t count = self->count.load(std::memory_order_relaxed);
        const size_t n = std::min<size_t>(frames, Capacity - count);
        // Skips the silence before the driver's ports are connected.
        if (count == 0 && frames > 0 && IsSilent(left + frames - 1)) {
            return 0;
        }
        CopyFromPort(left, self->left.get() + count, n);
        CopyFromPort(right, self->right.get() + count, n);
        self->count.store(count + n, std::memory_order_release);
        return 0;
    }

    // What the client's callbacks use.
    struct Tape {
        jack_port_t* ports[2] = {nullptr, nullptr};
        std::unique_ptr<float[]> left = std::make_unique<float[]>(Capacity);
        std::unique_ptr<float[]> right = std::make_unique<float[]>(Capacity);
        std::atomic<size_t> count{0};
        std::atomic<bool> ready{false};
        std::atomic<bool> armed{false};
        std::atomic<int> cycles{0};
        std::atomic<int> xruns{0};
    };

    std::string name_;
    jack_client_t* client_ = nullptr;
    std::shared_ptr<Tape> tape_ = std::make_shared<Tape>();

public:
    int Cycles() const { return tape_->cycles.load(std::memory_order_relaxed); }
};

class JackDriver : public testing::Test {
public:
    void SetUp() override {
        SKIP_WITHOUT_JACK_SERVER();
        library_ = LoadDriverNamed("JACK");
        ResetHost(Answer::Full);
    }

    // clientName is made this process's own; its ports are Port("out_left").
    DriverPtr Start(const std::string& clientName) {
        client_ = jacktest::OwnName(clientName);
        ResetSettings({{"ClientName", client_}, {"ConnectPorts", "0"}});
        DriverPtr driver = NewDriver(library_);
        if (driver) {
            driver->Initialize(nullptr, &HostCallback);
        }
        return driver;
    }
    std::string Port(const char* port) const { return client_ + ":" + port; }

    DriverLibrary library_;
    std::string client_;
};

// One recording of the driver's ports: empty when every frame followed the
// host's ramp, else where it did not.
std::string Record(JackDriver& test, Recorder& recorder) {
    if (recorder.Client() == nullptr) {
        return "no recorder client";
    }
    ResetHost(Answer::Pattern);
    DriverPtr driver = test.Start("quom-player");
    if (!driver) {
        return "no driver";
    }
    EXPECT_EQ(driver->samplesPerSecond, static_cast<int>(jack_get_sample_rate(recorder.Client())));
    if (!recorder.Connect(test.Port("out_left"), "in_left") || !recorder.Connect(test.Port("out_right"), "in_right") ||
        !recorder.Arm()) {
        return "ports not connected";
    }
    if (!recorder.WaitForSound(12000)) {
        return "heard " + std::to_string(recorder.Count()) + " frames";
    }
    const size_t heard = recorder.Count();
    driver->Close();

    // The sound starts somewhere in the ramp, after the server's latency;
    // from there on every frame must follow it, on the unit scale.
    size_t first = 0;
    while (recorder.Left(first) == 0.0f) {
        ++first;
    }
    const long long start = std::lround(recorder.Left(first) * 32768.0f) - 1;
    for (size_t i = first; i < heard; ++i) {
        const float expected = RampValue(start + static_cast<long long>(i - first)) / 32768.0f;
        if (recorder.Left(i) != expected || recorder.Right(i) != -expected) {
            return "frame " + std::to_string(i - first) + ": " + std::to_string(recorder.Left(i)) + " for " +
                   std::to_string(expected);
        }
    }
    return {};
}

// `disturbed` tells whether the server reported an xrun while it recorded.
std::string RecordOnce(JackDriver& test, bool& disturbed) {
    Recorder recorder;
    const std::string failure = Record(test, recorder);
    disturbed = recorder.Xruns() > 0;
    return failure;
}

TEST_F(JackDriver, PlaysTheHostsSamplesOnItsPorts) {
    // On a loaded machine the dummy server lets cycles go by unfinished
    // (xruns), and a recording made through them may hear stale or half
    // written buffers. Wrong samples in an undisturbed recording fail.
    std::string disturbedFailures;
    for (int attempt = 0; attempt < 6; ++attempt) {
        bool disturbed = false;
        const std::string failure = RecordOnce(*this, disturbed);
        if (failure.empty()) {
            return;
        }
        ASSERT_TRUE(disturbed) << failure;
        disturbedFailures += failure + "; ";
    }
    GTEST_SKIP() << "the server reported xruns in every recording: " << disturbedFailures;
}

TEST_F(JackDriver, KeepsTheServerRunningWhileTheHostWaits) {
    Recorder recorder;
    ASSERT_NE(recorder.Client(), nullptr);
    DriverPtr driver = Start("quom-waiter");
    ASSERT_NE(driver, nullptr);
    // The recorder runs after the driver in each cycle, so it would stall
    // too if the driver's process callback waited for the host.
    ASSERT_TRUE(recorder.Connect(Port("out_left"), "in_left"));
    ASSERT_TRUE(WaitForCalls(5));
    Host().hold = true;
    ASSERT_TRUE(jacktest::WaitUntil([] { return Host().holding.load(); }));
    const int cyclesBefore = recorder.Cycles();
    const int playedBefore = driver->PlayPosition();
    // 40 cycles are 10240 frames, ten times what the ring holds.
    const bool going = jacktest::WaitUntil([&] { return recorder.Cycles() - cyclesBefore >= 40; });
    const int played = driver->PlayPosition() - playedBefore;
    Host().hold = false;
    driver->Close();
    EXPECT_TRUE(going) << "the server stalled after " << recorder.Cycles() - cyclesBefore << " cycles";
    // What the ring held went out, then silence: no frame was made up.
    EXPECT_LE(played, 1024 + 256);
}

TEST_F(JackDriver, LeavesTheServerWhenDisabled) {
    Recorder observer;
    ASSERT_NE(observer.Client(), nullptr);
    DriverPtr driver = Start("quom-leaver");
    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(observer.HasPort(Port("out_left")));
    // A loaded server may take longer to let the client go than the driver
    // waits for it (it goes on without it): the ports go when it does.
    EXPECT_TRUE(driver->Enable(false));
    EXPECT_TRUE(jacktest::WaitUntil([&] { return !observer.HasPort(Port("out_left")); }));
    EXPECT_TRUE(driver->Enable(true));
    EXPECT_TRUE(observer.HasPort(Port("out_left")));
    EXPECT_TRUE(WaitForCalls(5));
    driver->Close();
    EXPECT_TRUE(jacktest::WaitUntil([&] { return !observer.HasPort(Port("out_right")); }));
}

TEST_F(JackDriver, ConnectsToThePlaybackPortsWhenAsked) {
    Recorder observer;
    ASSERT_NE(observer.Client(), nullptr);
    const char** playback =
        jack_get_ports(observer.Client(), nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
    if (playback == nullptr) {
        GTEST_SKIP() << "the server has no playback ports";
    }
    const std::string firstPlayback = playback[0];
    jack_free(playback);
    const std::string connector = jacktest::OwnName("quom-connector");
    ResetSettings({{"ClientName", connector}});
    DriverPtr driver = NewDriver(library_);
    ASSERT_NE(driver, nullptr);
    driver->Initialize(nullptr, &HostCallback);
    // The observer learns of the connection from the server a moment later.
    EXPECT_TRUE(jacktest::WaitForConnection(observer.Client(), connector + ":out_left", firstPlayback));
    driver->Close();
}

TEST_F(JackDriver, ClosesInTimeThoughLibjackNeverReturnsFromAClose) {
    Recorder observer;
    ASSERT_NE(observer.Client(), nullptr);
    DriverPtr driver = Start("quom-stuck");
    ASSERT_NE(driver, nullptr);
    ASSERT_TRUE(WaitForCalls(5));
    // The driver gives libjack's close 2 s. A held close never returns at
    // all, while a loaded server may take seconds to let the new client of a
    // Configure in: the limit tells the two apart with room to spare.
    const auto limit = 30s;

    jackfaults::HoldCloses();
    auto started = std::chrono::steady_clock::now();
    driver->Close();
    EXPECT_LT(std::chrono::steady_clock::now() - started, limit);
    EXPECT_TRUE(jackfaults::WaitForHeldCloses(1, 20s)) << "the close never reached libjack";

    // While libjack still holds that close, no client of the process opens
    // (libjack's state is the process's): the driver says why and waits no
    // longer than its open limit (20 s).
    ResetHost(Answer::Full);
    ClearHostMessages();
    started = std::chrono::steady_clock::now();
    driver->Initialize(nullptr, &HostCallback);
    EXPECT_LT(std::chrono::steady_clock::now() - started, limit + 20s);
    const std::vector<std::string> told = HostMessages();
    ASSERT_FALSE(told.empty());
    EXPECT_NE(told.front().find("still being opened or closed"), std::string::npos) << told.front();

    // Once libjack has let the client go, a Configure brings the sound back.
    jackfaults::ReleaseCloses();
    EXPECT_TRUE(jackfaults::WaitForFinishedHeldCloses(1, 20s));
    driver->Configure();
    EXPECT_TRUE(WaitForCalls(5));
    driver->Close();
}

TEST_F(JackDriver, GivesUpOnAnOpenThatLibjackNeverReturnsFrom) {
    // A close that never returned keeps libjack's open lock, and the next
    // open waits for good: the driver fails to start in time, says why, and
    // closes the client libjack hands over at last.
    jacktest::Observer observer;
    ASSERT_NE(observer.Client(), nullptr);
    ClearHostMessages();
    jackfaults::HoldOpens();
    auto started = std::chrono::steady_clock::now();
    DriverPtr driver = Start("quom-unanswered");
    // The driver gives an open 20 s; the rest is slack for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 50s);
    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(jackfaults::WaitForHeldOpens(1, 20s));
    const std::vector<std::string> told = HostMessages();
    ASSERT_FALSE(told.empty());
    EXPECT_NE(told.front().find("did not let the client in"), std::string::npos) << told.front();

    jackfaults::ReleaseOpens();
    EXPECT_TRUE(jackfaults::WaitForFinishedHeldOpens(1, 20s));
    EXPECT_TRUE(jacktest::WaitUntil([&] {
        char* uuid = jack_get_uuid_for_client_name(observer.Client(), client_.c_str());
        jack_free(uuid);
        return uuid == nullptr;
    })) << "the late client was never closed";

    // The driver starts again once libjack answers.
    driver->Initialize(nullptr, &HostCallback);
    EXPECT_TRUE(WaitForCalls(5));
    driver->Close();
}

TEST_F(JackDriver, AsksTheServerAgainAfterATransientFailure) {
    jackfaults::FailOpens(1);
    DriverPtr driver = Start("quom-retry");
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(jackfaults::FailedOpens(), 1);
    EXPECT_TRUE(WaitForCalls(5));
    driver->Close();

    // A server that keeps failing is given up on, and the user told.
    ClearHostMessages();
    jackfaults::FailOpens(100);
    driver = Start("quom-retry");
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(jackfaults::FailedOpens(), 3);
    const std::vector<std::string> told = HostMessages();
    ASSERT_FALSE(told.empty());
    EXPECT_NE(told.front().find("status 0x21"), std::string::npos) << told.front();
    // No server named in the settings: the message names the default one.
    const char* byDefault = std::getenv("JACK_DEFAULT_SERVER");
    const std::string server = byDefault != nullptr && byDefault[0] != '\0' ? byDefault : "default";
    EXPECT_EQ(told.front().rfind("JACK: no server answers as the default server \"" + server + "\" (status", 0), 0u)
        << told.front();
    jackfaults::FailOpens(0);
    driver->Close();
}

}  // namespace
}  // namespace drivertest
