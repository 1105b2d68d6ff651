// What RtMidi's error callback does while a machine sends on the audio
// thread: a failed send of the ALSA sequencer raises a flag and allocates
// nothing; outside a send the texts are kept for the call's failure.
#include "RtMidiErrors.h"

#include "../../engine/tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RtMidiErrors, AFailedSendRaisesAFlagAndAllocatesNothing)
{
    platform::RtMidiErrors errors;
    // Longer than a string keeps without the heap, as RtMidi's texts are.
    const std::string text = "MidiOutAlsa::sendMessage: error sending MIDI message to port.";
    errors.BeginSend();
    alloccount::allocations.store(0);
    alloccount::counting.store(true);
    platform::RtMidiErrors::Report(RtMidiError::WARNING, text, &errors);
    platform::RtMidiErrors::Report(RtMidiError::DRIVER_ERROR, text, &errors);
    alloccount::counting.store(false);
    EXPECT_EQ(alloccount::allocations.load(), 0);
    EXPECT_FALSE(errors.EndSend());
    EXPECT_TRUE(errors.error.empty());
    EXPECT_TRUE(errors.warning.empty());

    // A send that RtMidi reports nothing of; then a call outside a send.
    errors.BeginSend();
    EXPECT_TRUE(errors.EndSend());
    platform::RtMidiErrors::Report(RtMidiError::DRIVER_ERROR, text, &errors);
    platform::RtMidiErrors::Report(RtMidiError::WARNING, "quiet", &errors);
    EXPECT_EQ(errors.error, text);
    EXPECT_EQ(errors.warning, "quiet");
}

}  // namespace
