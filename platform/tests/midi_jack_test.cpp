// Real MIDI through a running JACK server (scripts/jack-dummy starts one).
#include <platform/MidiDevices.h>
#include <platform/MidiMessage.h>

#include <RtMidi.h>
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace platform;

namespace {

bool JackAnswers() {
    jack_status_t status;
    jack_client_t* client = jack_client_open("quom-probe", JackNoStartServer, &status);
    if (!client) return false;
    jack_client_close(client);
    return true;
}

class Inbox {
public:
    void Add(std::vector<unsigned char> message) {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
        arrived_.notify_all();
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return messages_.size() >= count; });
    }
    std::vector<std::vector<unsigned char>> Messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::vector<unsigned char>> messages_;
};

class JackMidi : public ::testing::Test {
protected:
    void SetUp() override {
        if (!JackAnswers()) GTEST_SKIP() << "no JACK server answers; source scripts/jack-dummy to run this";
    }
};

}  // namespace

TEST_F(JackMidi, ANoteOnSentByOurOutputArrivesAtOurInput) {
    // Two ports of another client stand between ours: our output feeds its
    // input, its output feeds our input.
    Inbox peerInbox, ourInbox;
    RtMidiIn peerIn(RtMidi::UNIX_JACK, "QuomPeer");
    peerIn.setCallback(
        [](double, std::vector<unsigned char>* m, void* inbox) { static_cast<Inbox*>(inbox)->Add(*m); },
        &peerInbox);
    peerIn.openVirtualPort("sink");
    RtMidiOut peerOut(RtMidi::UNIX_JACK, "QuomPeerOut");
    peerOut.openVirtualPort("source");

    std::string error;
    auto out = CreateMidiOut(MidiBackend::Jack, "QuomTest", error);
    ASSERT_TRUE(out) << error;
    auto in = CreateMidiIn(MidiBackend::Jack, "QuomTest", error);
    ASSERT_TRUE(in) << error;

    auto outPorts = out->PortNames();
    auto sink = std::find_if(outPorts.begin(), outPorts.end(),
                             [](const std::string& n) { return n.find("QuomPeer:sink") != std::string::npos; });
    ASSERT_NE(sink, outPorts.end());
    ASSERT_TRUE(out->OpenByName(*sink)) << out->LastError();
    auto inPorts = in->PortNames();
    auto source = std::find_if(inPorts.begin(), inPorts.end(), [](const std::string& n) {
        return n.find("QuomPeerOut:source") != std::string::npos;
    });
    ASSERT_NE(source, inPorts.end());
    ASSERT_TRUE(in->OpenByName(*source, [&](std::uint8_t s, std::uint8_t d1, std::uint8_t d2) {
        ourInbox.Add({s, d1, d2});
    })) << in->LastError();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let JACK connect the ports

    ASSERT_TRUE(out->Send(PackMidiMessage(0x93, 60, 100))) << out->LastError();
    ASSERT_TRUE(out->Send(PackMidiMessage(0xC2, 5, 0)));
    ASSERT_TRUE(peerInbox.WaitFor(2));
    EXPECT_EQ(peerInbox.Messages(),
              (std::vector<std::vector<unsigned char>>{{0x93, 60, 100}, {0xC2, 5}}));

    const unsigned char noteOn[] = {0x90, 64, 99};
    peerOut.sendMessage(noteOn, 3);
    ASSERT_TRUE(ourInbox.WaitFor(1));
    EXPECT_EQ(ourInbox.Messages()[0], (std::vector<unsigned char>{0x90, 64, 99}));

    in->Close();
    std::size_t before = ourInbox.Messages().size();
    peerOut.sendMessage(noteOn, 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ourInbox.Messages().size(), before);
}

TEST_F(JackMidi, FailuresAreTextsNotExceptions) {
    std::string error;
    auto in = CreateMidiIn(MidiBackend::Jack, "QuomTest", error);
    ASSERT_TRUE(in) << error;
    auto noop = [](std::uint8_t, std::uint8_t, std::uint8_t) {};
    EXPECT_FALSE(in->Open(9999, noop));
    EXPECT_NE(in->LastError().find("9999"), std::string::npos) << in->LastError();
    EXPECT_FALSE(in->OpenByName("nobody:nothing", noop));
    EXPECT_NE(in->LastError().find("nobody:nothing"), std::string::npos) << in->LastError();
    EXPECT_FALSE(in->IsOpen());

    auto out = CreateMidiOut(MidiBackend::Jack, "QuomTest", error);
    ASSERT_TRUE(out) << error;
    EXPECT_FALSE(out->Send(PackMidiMessage(0x90, 60, 100)));
    EXPECT_NE(out->LastError().find("open"), std::string::npos) << out->LastError();
    EXPECT_FALSE(out->Open(9999));
}

TEST(MidiDevices, AnUnreachableMidiSystemGivesAText) {
    // Whatever this machine has, creating either kind of port never throws.
    for (MidiBackend backend : {MidiBackend::AlsaSequencer, MidiBackend::Jack}) {
        std::string error;
        auto in = CreateMidiIn(backend, "QuomTest", error);
        EXPECT_TRUE(in || !error.empty()) << MidiBackendName(backend);
        if (in) {
            in->PortNames();
            in->Close();
        }
    }
}
