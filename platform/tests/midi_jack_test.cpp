// Real MIDI through a running JACK server (scripts/jack-dummy starts one).
#include <platform/MidiDevices.h>
#include <platform/MidiMessage.h>

#include "JackFaults.h"
#include "JackMidiSender.h"
#include "JackTestSupport.h"

#include <RtMidi.h>
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

using namespace platform;

namespace {

class Inbox {
public:
    void Add(std::vector<unsigned char> message) {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
        arrived_.notify_all();
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::seconds(20), [&] { return messages_.size() >= count; });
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
        if (jacktest::ServerAnswers()) return;
        if (std::getenv("QUOM_JACK_RUNNING")) FAIL() << "QUOM_JACK_RUNNING is set but no JACK server answers";
        GTEST_SKIP() << "no JACK server answers; source scripts/jack-dummy to run this";
    }
    jacktest::MidiPortsLock portsLock_;
};

}  // namespace

TEST_F(JackMidi, ANoteOnSentByOurOutputArrivesAtOurInput) {
    // Two ports of another client stand between ours: our output feeds its
    // input, its output feeds our input and a watching input of its own.
    const std::string peer = jacktest::OwnName("QuomPeer");
    const std::string peerSource = jacktest::OwnName("QuomPeerOut");
    Inbox peerInbox, ourInbox, watchInbox;
    auto add = [](double, std::vector<unsigned char>* m, void* inbox) { static_cast<Inbox*>(inbox)->Add(*m); };
    RtMidiIn peerIn(RtMidi::UNIX_JACK, peer);
    peerIn.setCallback(add, &peerInbox);
    peerIn.openVirtualPort("sink");
    const std::string watcher = jacktest::OwnName("QuomWatch");
    RtMidiIn watch(RtMidi::UNIX_JACK, watcher);
    watch.setCallback(add, &watchInbox);
    watch.openVirtualPort("watch");
    jacktest::JackMidiSender peerOut(peerSource, "source");
    // Each RtMidi port is a client of its own; JACK keeps the names asked
    // for since no other process uses them.
    jacktest::Observer observer;
    // When a loaded server misses the sending client's cycle (an xrun), the
    // receiver is handed that client's last buffer again: a message can be
    // heard twice. Only a run the server reported no xrun in is held to
    // "never doubled"; the count is read at the end, when the server has
    // told its clients.
    const int xrunsBefore = jacktest::ServerXruns();
    ASSERT_NE(observer.Client(), nullptr);
    const std::string sinkName = peer + ":sink";
    const std::string sourceName = peerSource + ":source";
    ASSERT_EQ(jack_connect(observer.Client(), sourceName.c_str(), (watcher + ":watch").c_str()), 0);

    std::string error;
    const std::string ours = jacktest::OwnName("QuomTest");
    auto out = CreateMidiOut(MidiBackend::Jack, ours, error);
    ASSERT_TRUE(out) << error;
    auto in = CreateMidiIn(MidiBackend::Jack, ours, error);
    ASSERT_TRUE(in) << error;

    auto outPorts = out->PortNames();
    ASSERT_NE(std::find(outPorts.begin(), outPorts.end(), sinkName), outPorts.end());
    ASSERT_TRUE(out->OpenByName(sinkName)) << out->LastError();
    auto inPorts = in->PortNames();
    ASSERT_NE(std::find(inPorts.begin(), inPorts.end(), sourceName), inPorts.end());
    ASSERT_TRUE(in->OpenByName(sourceName, [&](std::uint8_t s, std::uint8_t d1, std::uint8_t d2) {
        ourInbox.Add({s, d1, d2});
    })) << in->LastError();
    // Our two ports: the only ones besides the watcher on these peer ports.
    jack_port_t* sink = jack_port_by_name(observer.Client(), sinkName.c_str());
    jack_port_t* source = jack_port_by_name(observer.Client(), sourceName.c_str());
    ASSERT_TRUE(sink && source);
    ASSERT_TRUE(jacktest::WaitUntil([&] { return jack_port_connected(sink) == 1 && jack_port_connected(source) == 2; }))
        << jack_port_connected(sink) << " " << jack_port_connected(source);

    // Each attempt sends the pair once, until a whole pair is heard. The two
    // may go out in different cycles, and a loaded server may skip the
    // receiver in one of them, so a message can be lost; none is ever made
    // up, doubled or reordered: what is heard is what was sent, with gaps.
    using Messages = std::vector<std::vector<unsigned char>>;
    const Messages pair = {{0x93, 60, 100}, {0xC2, 5}};
    auto heardAPair = [&] {
        const Messages heard = peerInbox.Messages();
        return std::search(heard.begin(), heard.end(), pair.begin(), pair.end()) != heard.end();
    };
    const int sent = jacktest::SendUntilHeard(
        [&](int) {
            EXPECT_TRUE(out->Send(PackMidiMessage(0x93, 60, 100))) << out->LastError();
            EXPECT_TRUE(out->Send(PackMidiMessage(0xC2, 5, 0)));
        },
        heardAPair);
    ASSERT_GT(sent, 0);
    const Messages heard = peerInbox.Messages();

    const unsigned char noteOn[] = {0x90, 64, 99};
    const int notes = jacktest::SendUntilHeard([&](int) { peerOut.sendMessage(noteOn, 3); },
                                               [&] { return !ourInbox.Messages().empty(); });
    ASSERT_GT(notes, 0);

    // After Close nothing reaches us, though the same notes reach the watcher.
    in->Close();
    const Messages ourNotes = ourInbox.Messages();
    ASSERT_TRUE(jacktest::WaitUntil([&] { return jack_port_connected(source) == 1; }));
    const size_t watched = watchInbox.Messages().size();
    ASSERT_GT(jacktest::SendUntilHeard([&](int) { peerOut.sendMessage(noteOn, 3); },
                                       [&] { return watchInbox.Messages().size() > watched; }),
              0);
    EXPECT_EQ(ourInbox.Messages().size(), ourNotes.size());

    for (const auto& message : ourNotes)
        EXPECT_EQ(message, (std::vector<unsigned char>{0x90, 64, 99}));
    for (const auto& message : heard)
        EXPECT_TRUE(message == pair[0] || message == pair[1]) << "heard a message that was not sent";
    if (jacktest::ServerXruns() != xrunsBefore) {
        std::printf("the server reported xruns: messages heard twice are not judged\n");
        return;
    }
    EXPECT_LE(static_cast<int>(ourNotes.size()), notes);
    Messages sentMessages;
    for (int i = 0; i < sent; ++i)
        sentMessages.insert(sentMessages.end(), pair.begin(), pair.end());
    size_t next = 0;
    for (const auto& message : heard) {
        while (next < sentMessages.size() && sentMessages[next] != message) ++next;
        ASSERT_LT(next, sentMessages.size()) << "heard a message twice, or out of order";
        ++next;
    }
}

TEST_F(JackMidi, FailuresAreTextsNotExceptions) {
    std::string error;
    auto in = CreateMidiIn(MidiBackend::Jack, jacktest::OwnName("QuomTest"), error);
    ASSERT_TRUE(in) << error;
    auto noop = [](std::uint8_t, std::uint8_t, std::uint8_t) {};
    EXPECT_FALSE(in->Open(9999, noop));
    EXPECT_NE(in->LastError().find("9999"), std::string::npos) << in->LastError();
    EXPECT_FALSE(in->OpenByName("nobody:nothing", noop));
    EXPECT_NE(in->LastError().find("nobody:nothing"), std::string::npos) << in->LastError();
    EXPECT_FALSE(in->IsOpen());

    auto out = CreateMidiOut(MidiBackend::Jack, jacktest::OwnName("QuomTest"), error);
    ASSERT_TRUE(out) << error;
    EXPECT_FALSE(out->Send(PackMidiMessage(0x90, 60, 100)));
    EXPECT_NE(out->LastError().find("open"), std::string::npos) << out->LastError();
    EXPECT_FALSE(out->Open(9999));
}

TEST_F(JackMidi, PortsAreLetGoThoughLibjackNeverReturnsFromAClose) {
    // libjack has been seen to hang for good in closing a client while the
    // server was busy with others: the studio's exit or a device change
    // must not hang with it, and no other client of the process may close
    // or open beside the close that hangs.
    std::string error;
    auto in = CreateMidiIn(MidiBackend::Jack, jacktest::OwnName("QuomStuckIn"), error);
    ASSERT_TRUE(in) << error;
    auto out = CreateMidiOut(MidiBackend::Jack, jacktest::OwnName("QuomStuckOut"), error);
    ASSERT_TRUE(out) << error;
    jackfaults::HoldCloses();
    in.reset();
    out.reset();
    // Both came back while libjack still held the first close; the second
    // client waits for a turn of its own.
    EXPECT_TRUE(jackfaults::WaitForHeldCloses(1, std::chrono::seconds(20)));
    jackfaults::ReleaseCloses();
    EXPECT_TRUE(jackfaults::WaitForFinishedHeldCloses(1, std::chrono::seconds(20)));
    // Once both closes are done, ports are made again.
    EXPECT_TRUE(jacktest::WaitUntil(
        [&] { return CreateMidiOut(MidiBackend::Jack, jacktest::OwnName("QuomAfterStuck"), error) != nullptr; },
        std::chrono::seconds(60)))
        << error;
}

TEST_F(JackMidi, ATestsOwnClientWhoseCloseHangsHoldsNoTestUp) {
    // The tests' own clients are closed as the studio closes its: in
    // bounded time, and what their callbacks use outlives the close.
    jack_client_t* client = jacktest::OpenWithin(jacktest::OwnName("quom-stuck-test-client"));
    ASSERT_NE(client, nullptr);
    auto callbackState = std::make_shared<int>(0);
    std::weak_ptr<int> kept = callbackState;
    jackfaults::HoldCloses();
    EXPECT_FALSE(jacktest::CloseWithin(client, std::move(callbackState), std::chrono::milliseconds(200)));
    EXPECT_TRUE(jackfaults::WaitForHeldCloses(1, std::chrono::seconds(20)));
    EXPECT_FALSE(kept.expired());
    jackfaults::ReleaseCloses();
    EXPECT_TRUE(jacktest::LibjackStuck());
    // Only once libjack's own close returned does it hold nothing: until
    // then every later open of this process would wait behind it.
    ASSERT_TRUE(jackfaults::WaitForFinishedHeldCloses(1, std::chrono::seconds(20)));
    EXPECT_TRUE(jacktest::WaitUntil([&] { return kept.expired(); }));
    jacktest::libjackStuck.store(false);
}

TEST(MidiDevices, AnUnreachableMidiSystemGivesAText) {
    // Whatever this machine has, creating either kind of port never throws.
    for (MidiBackend backend : {MidiBackend::AlsaSequencer, MidiBackend::Jack}) {
        // Behind a close an earlier test left hanging, an open waits too.
        if (backend == MidiBackend::Jack && jacktest::LibjackStuck()) continue;
        std::string error;
        auto in = CreateMidiIn(backend, jacktest::OwnName("QuomTest"), error);
        EXPECT_TRUE(in || !error.empty()) << MidiBackendName(backend);
        if (in) {
            in->PortNames();
            in->Close();
        }
    }
}
