// The stored MIDI input choice at start-up and from the preferences page.
#include "../support/RecordingNotify.h"
#include "MidiTestSong.h"
#include "midi/MidiInputSettings.h"

#include <gtest/gtest.h>

namespace {

using namespace miditest;

// Builds settings over an in-memory store that is read from the given text.
platform::Settings SettingsWith(std::string text)
{
    return platform::Settings(std::make_unique<platform::MemorySettingsStorage>(std::move(text)));
}

TEST(MidiInputSettings, StartUpOpensTheStoredPortPreferringItsName)
{
    struct Case {
        const char* stored;
        bool opened;
        int port;  // open port afterwards, -1 none
        const char* told = "";  // the message when it did not open: the port and why
    };
    // With nothing stored, -1, or a number that does not parse, start-up succeeds with no port
    // open. A stored name wins over the stored number: 0 plus "Pads" opens port 1. A name that is
    // missing fails even though its number would be valid.
    const Case cases[] = {
        {"", true, -1},
        {"[Settings]\nMidiInputDevice=-1\n", true, -1},
        {"[Settings]\nMidiInputDevice=1\n", true, 1},
        {"[Settings]\nMidiInputDevice=0\nMidiInputDeviceName=Pads\n", true, 1},
        {"[Settings]\nMidiInputDevice=1\nMidiInputDeviceName=Gone\n", false, -1,
         "Midi Input init failed (\"Gone\"): there is no MIDI input port named \"Gone\""},
        {"[Settings]\nMidiInputDevice=7\n", false, -1, "Midi Input init failed: cannot open MIDI input port 7"},
        {"[Settings]\nMidiInputDevice=banana\n", true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        RecordingNotify notify;
        // There is no song: only the port handling and the settings are under test.
        FakeInput midi{nullptr};
        EXPECT_EQ(OpenStoredMidiInput(midi.input, SettingsWith(c.stored), &notify), c.opened);
        EXPECT_EQ(midi.port->openIndex_, c.port);
        // The notifier is told only when the port fails to open, and then just once.
        EXPECT_EQ(notify.Texts(),
                  c.opened ? std::vector<std::string>{} : std::vector<std::string>{c.told});
    }
}

// The preferences page stores both the number and the name of the port it opened, and a failed
// choice leaves the stored values alone.
TEST(MidiInputSettings, ApplyingAChoiceStoresItOnlyWhenItOpens)
{
    RecordingNotify notify;
    FakeInput midi{nullptr};
    platform::Settings settings = SettingsWith("[Settings]\nMidiInputDevice=0\n");

    EXPECT_TRUE(ApplyMidiInputChoice(midi.input, settings, &notify, 1));
    EXPECT_EQ(settings.GetInt("Settings", "MidiInputDevice", -1), 1);
    EXPECT_EQ(settings.GetString("Settings", "MidiInputDeviceName"), "Pads");

    EXPECT_FALSE(ApplyMidiInputChoice(midi.input, settings, &notify, 5));
    EXPECT_EQ(notify.Texts(), std::vector<std::string>{"MidiInput init failed: cannot open MIDI input port 5"});
    // The failed choice of 5 also closes the input that was open on port 1. Only the stored number
    // survives.
    EXPECT_EQ(settings.GetInt("Settings", "MidiInputDevice", -1), 1);
    EXPECT_FALSE(midi.input.IsOpen());

    ASSERT_TRUE(midi.input.Open(0));
    // Choosing -1 counts as success and closes the input.
    EXPECT_TRUE(ApplyMidiInputChoice(midi.input, settings, &notify, -1));
    EXPECT_FALSE(midi.input.IsOpen());
    EXPECT_EQ(settings.GetInt("Settings", "MidiInputDevice", -1), 1) << "no choice closes, keeping the stored one";

    // The port the page listed at that number, by its name: the numbers may
    // have moved since.
    EXPECT_TRUE(ApplyMidiInputChoice(midi.input, settings, &notify, 1, "Keys"));
    EXPECT_EQ(midi.input.OpenDeviceName(), "Keys");
    EXPECT_EQ(settings.GetString("Settings", "MidiInputDeviceName"), "Keys");
    // A name that no port has fails even with a valid number, closes the input, and keeps the
    // stored name "Keys".
    EXPECT_FALSE(ApplyMidiInputChoice(midi.input, settings, &notify, 1, "Gone"));
    EXPECT_FALSE(midi.input.IsOpen());
    EXPECT_EQ(settings.GetString("Settings", "MidiInputDeviceName"), "Keys");
}

}  // namespace
