// The host's other services: MIDI output, messages, the scratch buffer and
// the oscillator tables.
#include "osc/OscillatorTables.h"
#include "support/HostFixture.h"

#include <platform/FakeMidi.h>
#include <platform/MidiMessage.h>

using namespace hosttest;

namespace {

class HostServicesTest : public HostFixture {};

TEST_F(HostServicesTest, MidiGoesOnlyToAnOpenDeviceInRange)
{
    auto open = std::make_unique<platform::FakeMidiOut>();
    ASSERT_TRUE(open->Open(0));
    platform::FakeMidiOut* openPort = open.get();
    auto closed = std::make_unique<platform::FakeMidiOut>();
    platform::FakeMidiOut* closedPort = closed.get();
    EXPECT_EQ(midi.Replace(3, std::move(open)), nullptr);
    EXPECT_EQ(midi.Replace(255, std::move(closed)), nullptr);

    const uint32_t noteOn = platform::PackMidiMessage(0x90, 60, 100);
    for (int device : {300, 256, -1, INT32_MIN, 255, 4, 0})
        host.SendMidiShortMessage(device, noteOn);
    EXPECT_TRUE(openPort->Sent().empty());
    EXPECT_TRUE(closedPort->Sent().empty());

    host.SendMidiShortMessage(3, noteOn);
    EXPECT_EQ(openPort->Sent(), std::vector<uint32_t>{noteOn});
    EXPECT_TRUE(notify.Messages().empty());

    // A port taken out is no longer sent to.
    std::unique_ptr<platform::MidiOut> taken = midi.Replace(3, nullptr);
    EXPECT_EQ(taken.get(), openPort);
    host.SendMidiShortMessage(3, noteOn);
    EXPECT_EQ(openPort->Sent().size(), 1u);
    EXPECT_TRUE(notify.Messages().empty());
}

TEST_F(HostServicesTest, AFailedSendIsToldOnceInAWhile)
{
    auto port = std::make_unique<platform::FakeMidiOut>();
    ASSERT_TRUE(port->Open(0));
    midi.Replace(7, std::move(port));
    const uint32_t notShort = 0x40;  // a data byte cannot start a message
    for (int i = 0; i < 50; ++i)
        host.SendMidiShortMessage(7, notShort);
    std::vector<RecordingNotify::Message> messages = notify.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "midiOutShortMsg() failed");
}

TEST_F(HostServicesTest, ShowMessageIsPostedFromAnyThreadAndReturns)
{
    host.ShowMessage("from the editor");
    std::thread other([&] {
        host.ShowMessage("from elsewhere");
        host.ShowMessage(nullptr);
    });
    other.join();
    std::vector<RecordingNotify::Message> messages = notify.Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].text, "from the editor");
    EXPECT_EQ(messages[1].text, "from elsewhere");
    EXPECT_EQ(messages[2].text, "");
    for (const auto& m : messages)
        EXPECT_EQ(m.caption, "Quom");
}

// One buffer for the program: a pointer taken on a thread that has ended
// (the MIDI input's, after a Preferences change) is still the buffer, and a
// clear on one thread clears what every other thread sees.
TEST_F(HostServicesTest, OneScratchBufferForEveryThreadAndTheProgramsLife)
{
    float* mine = host.GetScratchBuffer();
    std::fill(mine, mine + ScratchBufferFloats, 1.0f);
    float* theirs = nullptr;
    std::thread ended([&] {
        theirs = host.GetScratchBuffer();
        EXPECT_EQ(std::count(theirs, theirs + ScratchBufferFloats, 1.0f), ScratchBufferFloats);
    });
    ended.join();
    ASSERT_EQ(theirs, mine);
    std::fill(theirs, theirs + ScratchBufferFloats, 2.0f);  // the kept pointer still writes the buffer
    EXPECT_EQ(std::count(mine, mine + ScratchBufferFloats, 2.0f), ScratchBufferFloats);

    std::thread clearing([&] { host.ClearScratchBuffer(); });
    clearing.join();
    EXPECT_EQ(std::count(mine, mine + ScratchBufferFloats, 0.0f), ScratchBufferFloats);
    EXPECT_EQ(host.GetScratchBuffer(), mine);
}

TEST_F(HostServicesTest, OscillatorTablesZeroToFive)
{
    LoadOscillatorTables();
    for (int waveform = 0; waveform < OscillatorWaveforms; ++waveform) {
        EXPECT_NE(host.GetOscillatorSamples(waveform), nullptr);
        EXPECT_EQ(host.GetOscillatorSamples(waveform), GetOscillatorTable(waveform));
    }
    EXPECT_EQ(host.GetOscillatorSamples(-1), nullptr);
    EXPECT_EQ(host.GetOscillatorSamples(6), nullptr);
}

TEST_F(HostServicesTest, QueueEventNeedsAMachineBeingCalled)
{
    SetCurrentMachine(nullptr);
    EXPECT_FALSE(host.QueueEvent(0, 1));
    EXPECT_EQ(timer.PendingCount(), 0);
}

}  // namespace
