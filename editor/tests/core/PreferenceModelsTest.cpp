// The preferences' models without windows: the stored MIDI output choice
// and its synchronisation with the devices, the sorted lists and the
// controller names they refuse, the drivers' settings forms, and the
// session's preference edits on the MIDI input.
#include "SessionTestSupport.h"

#include "core/prefs/DriverSettingsForm.h"
#include "core/prefs/MidiControllerList.h"
#include "core/prefs/MidiOutChoice.h"
#include "core/prefs/PreferenceEdits.h"
#include "core/prefs/PreferenceLists.h"
#include "core/prefs/WaveDirectories.h"

#include <host/MidiOutDevices.h>
#include <midi/MidiInput.h>

#include <platform/FakeMidi.h>

#include <gtest/gtest.h>

namespace {

MidiOutFlags FlagsOf(std::initializer_list<int> devices)
{
    MidiOutFlags flags;
    for (int device : devices)
        flags.set(static_cast<size_t>(device));
    return flags;
}

std::vector<int> Numbers(const MidiOutFlags& flags)
{
    std::vector<int> numbers;
    for (size_t i = 0; i < flags.size(); ++i)
        if (flags.test(i))
            numbers.push_back(static_cast<int>(i));
    return numbers;
}

TEST(MidiOutChoice, TheStoredTextReadsTwoHexDigitsPerDevice)
{
    struct Case {
        const char* stored;
        std::vector<int> devices;
    } cases[] = {
        {"", {}},
        {"0110", {1, 16}},
        {"0A1", {10}},  // the odd last character is left out
        {"0a", {0}},    // lower case is no digit: 0
        {"FFFF00", {0, 255}},
        {"zz7G", {0, 112}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Numbers(ParseOpenMidiOutDevs(c.stored)), c.devices) << c.stored;
    EXPECT_EQ(FormatOpenMidiOutDevs(FlagsOf({16, 1})), "0110");
    EXPECT_EQ(FormatOpenMidiOutDevs(FlagsOf({255, 0, 171})), "00ABFF");
    EXPECT_EQ(FormatOpenMidiOutDevs({}), "");
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('f'), 0);
}

// Ports of a fake system with three output devices, or the ports a test
// gives it; the ports alive are listed, so a test can reach the one a
// device holds.
struct FakeOutputs {
    struct Port : platform::FakeMidiOut {
        std::vector<Port*>& alive;
        Port(std::vector<Port*>& list, std::vector<std::string> names) : FakeMidiOut(std::move(names)), alive(list)
        {
            alive.push_back(this);
        }
        ~Port() override { std::erase(alive, this); }
    };
    std::vector<Port*> alive;
    std::vector<std::string> ports{"Synth", "Drums", "Lights"};
    bool failOpens = false;
    // The port a device holds: which of the system's it opened.
    std::string OpenName() const
    {
        for (const Port* port : alive)
            if (port->IsOpen())
                return port->ports_[static_cast<size_t>(port->openIndex_)];
        return {};
    }
    CMidiOutChoice::PortMaker Maker()
    {
        return [this] {
            auto port = std::make_unique<Port>(alive, ports);
            port->failOpen_ = failOpens;
            return port;
        };
    }
};

TEST(MidiOutChoice, SyncOpensAndClosesAsFlaggedAndTellsWhatFailed)
{
    CMidiOutDevices devices;
    FakeOutputs system;
    CMidiOutChoice choice(devices, system.Maker());
    EXPECT_EQ(choice.DeviceNames(), (std::vector<std::string>{"Synth", "Drums", "Lights"}));

    platform::Settings settings{std::make_unique<platform::MemorySettingsStorage>("[Settings]\nOpenMidiOutDevs=0002050\n")};
    choice.Load(settings);
    EXPECT_EQ(Numbers(choice.Flags()), (std::vector<int>{0, 2, 5}));
    // Device 5 is no device of this system: told at every sync, with why.
    EXPECT_EQ(choice.Sync(), (std::vector<std::string>{"Can't open midi device 5: cannot open MIDI output port 5"}));
    EXPECT_TRUE(devices.IsOpen(0));
    EXPECT_FALSE(devices.IsOpen(1));
    EXPECT_TRUE(devices.IsOpen(2));
    EXPECT_EQ(choice.Sync(), (std::vector<std::string>{"Can't open midi device 5: cannot open MIDI output port 5"}));
    // Opened by number, the devices keep their ports' names from then on.
    EXPECT_EQ(choice.NameOf(0), "Synth");
    EXPECT_EQ(choice.NameOf(2), "Lights");
    EXPECT_EQ(devices.Send(2, 0x403C90, true), CMidiOutDevices::SendResult::Sent);

    // A device that does not close stays open, and is told.
    platform::FakeMidiOut* stuck = nullptr;
    for (platform::FakeMidiOut* port : system.alive)
        if (port->IsOpen() && port->openIndex_ == 2)
            stuck = port;
    ASSERT_TRUE(stuck);
    stuck->failClose_ = true;
    choice.SetFlags(FlagsOf({1}));
    EXPECT_EQ(choice.Sync(), (std::vector<std::string>{"Can't close midi device 2"}));
    EXPECT_FALSE(devices.IsOpen(0));
    EXPECT_TRUE(devices.IsOpen(1));
    EXPECT_TRUE(devices.IsOpen(2));
    stuck->failClose_ = false;
    EXPECT_TRUE(choice.Sync().empty());
    EXPECT_FALSE(devices.IsOpen(2));

    ASSERT_TRUE(choice.Save(settings));
    EXPECT_EQ(settings.GetString("Settings", "OpenMidiOutDevs"), "01");
    // Loading again starts from closed devices.
    choice.Load(settings);
    EXPECT_FALSE(devices.IsOpen(1));

    system.failOpens = true;
    EXPECT_EQ(choice.Sync(),
              (std::vector<std::string>{"Can't open midi device 1 (\"Drums\"): cannot open MIDI output port 1"}));
}

TEST(MidiOutChoice, ADeviceKeepsItsPortByNameWhileOtherProgramsPortsComeAndGo)
{
    CMidiOutDevices devices;
    FakeOutputs system;
    system.ports = {"Monitor", "Synth"};
    platform::Settings settings{std::make_unique<platform::MemorySettingsStorage>("")};
    {
        CMidiOutChoice choice(devices, system.Maker());
        choice.Load(settings);
        choice.SetListed(choice.DeviceNames(), {false, true});
        EXPECT_EQ(Numbers(choice.Flags()), (std::vector<int>{1}));
        ASSERT_TRUE(choice.Save(settings));
        EXPECT_TRUE(choice.Sync().empty());
    }
    EXPECT_EQ(settings.GetString("Settings", "OpenMidiOutDevs"), "01");
    EXPECT_EQ(settings.GetString("Settings", "OpenMidiOutDevName01"), "Synth");

    // The next start: the monitor is gone and two other ports came before
    // the synth. Device 1 opens the synth, and the page checks it.
    struct Case {
        std::vector<std::string> ports;
        std::vector<bool> checks;
    } starts[] = {
        {{"Synth"}, {true}},
        {{"Sampler", "Lights", "Synth"}, {false, false, true}},
    };
    for (const Case& start : starts) {
        system.ports = start.ports;
        CMidiOutChoice choice(devices, system.Maker());
        choice.Load(settings);
        EXPECT_TRUE(choice.Sync().empty()) << start.ports.size();
        EXPECT_EQ(system.OpenName(), "Synth");
        EXPECT_EQ(choice.ChecksFor(choice.DeviceNames()), start.checks);
    }

    // The page's Apply: the synth keeps device 1; a newly checked port takes
    // its place in the list as its number, or the first free one.
    CMidiOutChoice choice(devices, system.Maker());
    choice.Load(settings);
    choice.SetListed({"Sampler", "Lights", "Synth"}, {true, true, true});
    EXPECT_EQ(Numbers(choice.Flags()), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(choice.NameOf(0), "Sampler");
    EXPECT_EQ(choice.NameOf(1), "Synth");
    EXPECT_EQ(choice.NameOf(2), "Lights");
    // Unchecked, the synth's device goes; those whose port is not listed stay.
    choice.SetListed({"Synth"}, {false});
    EXPECT_EQ(Numbers(choice.Flags()), (std::vector<int>{0, 2}));
    ASSERT_TRUE(choice.Save(settings));
    EXPECT_EQ(settings.GetString("Settings", "OpenMidiOutDevs"), "0002");
    EXPECT_EQ(settings.GetString("Settings", "OpenMidiOutDevName01", "gone"), "gone");
    EXPECT_EQ(settings.GetString("Settings", "OpenMidiOutDevName02"), "Lights");
}

TEST(PreferenceLists, KeepTheirEntriesSortedByTextWhateverTheCase)
{
    std::vector<std::string> paths;
    for (const char* path : {"/srv/zed", "/home/Alpha", "/home/alpha2", "/home/alpha", "/home/Alpha"})
        InsertSortedPath(paths, path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/home/Alpha", "/home/Alpha", "/home/alpha", "/home/alpha2",
                                               "/srv/zed"}));
    EXPECT_EQ(InsertSortedPath(paths, "/home/b"), 4);

    std::vector<MidiControllerBinding> controllers;
    InsertSortedController(controllers, {0, 7, "volume"});
    InsertSortedController(controllers, {1, 10, "Pan"});
    EXPECT_EQ(InsertSortedController(controllers, {2, 1, "Cutoff"}), 0);
    controllers[0].name = "Zoom";
    EXPECT_EQ(ResortController(controllers, 0), 2);
    EXPECT_EQ(controllers[0].name, "Pan");
    EXPECT_EQ(controllers[2].controller, 1);
    EXPECT_EQ(ResortController(controllers, 3), -1);
}

TEST(PreferenceLists, AControllerNameMustReadBackAsStored)
{
    struct Case {
        std::string name;
        bool storable;
    } cases[] = {
        {"Volume", true},
        {"Mod wheel 2", true},
        {"", false},
        {"Vol,ume", false},
        {",", false},
        {"Tab\there", false},
        {"line\nbreak", false},
        {std::string(255, 'n'), true},
        {std::string(256, 'n'), false},
        {"Grüße", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsStorableControllerName(c.name), c.storable) << c.name;
        if (c.storable) {
            MidiControllerBinding read;
            ParseMidiController(FormatMidiController({3, 4, c.name}), read);
            EXPECT_EQ(read.name, c.name);
        }
    }
}

TEST(DriverSettingsForm, ReadsAndWritesTheKeysTheDriversRead)
{
    platform::Settings settings{std::make_unique<platform::MemorySettingsStorage>(
        "[ALSA]\nDevice=hw:1\nSampleRate=1\nPeriodFrames=junk\n[JACK]\nConnectPorts=7\n")};
    // Defaults for what is missing, numbers in range as the driver takes them.
    EXPECT_EQ(ReadDriverSettings(settings, "ALSA"),
              (std::vector<DriverSettingValue>{{"hw:1", 0}, {"", 8000}, {"", 256}, {"", 1024}}));
    EXPECT_EQ(ReadDriverSettings(settings, "JACK"),
              (std::vector<DriverSettingValue>{{"", 0}, {"Quom", 0}, {"", 1024}, {"", 1}}));
    EXPECT_EQ(ReadDriverSettings(settings, "Silent"), (std::vector<DriverSettingValue>{{"", 44100}}));
    EXPECT_TRUE(ReadDriverSettings(settings, "Other").empty());
    EXPECT_TRUE(DriverSettingFields("alsa").empty()) << "driver names are compared exactly";

    ASSERT_TRUE(WriteDriverSettings(settings, "ALSA",
                                    {{std::string(300, 'd'), 0}, {"", 48000}, {"", 1 << 20}, {"", 2048}}));
    EXPECT_EQ(settings.GetString("ALSA", "Device"), std::string(255, 'd'));
    EXPECT_EQ(settings.GetInt("ALSA", "SampleRate", 0), 48000);
    EXPECT_EQ(settings.GetInt("ALSA", "PeriodFrames", 0), 8192);
    EXPECT_EQ(settings.GetInt("ALSA", "BufferFrames", 0), 2048);
    EXPECT_FALSE(WriteDriverSettings(settings, "ALSA", {{"x", 0}})) << "one value per field";
    EXPECT_EQ(settings.GetString("ALSA", "Device"), std::string(255, 'd'));
}

struct PreferenceEditsTest : ::testing::Test {
    SessionFixture f;
    platform::FakeMidiIn* midi = nullptr;
    CHostMachine* probe = nullptr;

    void SetUp() override
    {
        auto device = std::make_unique<platform::FakeMidiIn>(std::vector<std::string>{"Keys", "Knobs"});
        midi = device.get();
        f.session->OpenMidiInput(std::move(device));
        probe = f.Add("Test Probe", "P");
        ASSERT_TRUE(probe);
    }
    CPreferenceEdits& Edits() { return f.session->Preferences(); }
    CMidiInput& Input() { return *f.session->MidiInput(); }
    bool Bound() { return !Input().GetBindings(0, 7).empty(); }
    void Bind() { ASSERT_TRUE(Input().BindController({0, 7, "Knob"}, probe, ParameterGroupGlobal, 0, 1)); }
};

TEST_F(PreferenceEditsTest, TheOpenMidiInputKeepsItsBindingsAndAnotherDropsThem)
{
    std::vector<std::string> names = Edits().MidiInputNames();
    ASSERT_EQ(names, (std::vector<std::string>{"Keys", "Knobs"}));
    EXPECT_EQ(Edits().MidiInputChoice(names), -1);
    ASSERT_TRUE(Edits().ChooseMidiInput(1, "Knobs"));
    EXPECT_EQ(f.settings.GetInt("Settings", "MidiInputDevice", -1), 1);
    EXPECT_EQ(f.settings.GetString("Settings", "MidiInputDeviceName"), "Knobs");
    EXPECT_EQ(Edits().MidiInputChoice(names), 1);
    Bind();
    int opens = midi->opens_;

    // The same device again: nothing reopens, the controller still moves
    // its parameter.
    ASSERT_TRUE(Edits().ChooseMidiInput(1, "Knobs"));
    EXPECT_EQ(midi->opens_, opens);
    ASSERT_TRUE(Bound());
    ASSERT_TRUE(midi->Deliver(0xB0, 7, 127));
    ASSERT_TRUE(Input().WaitUntilHandled(std::chrono::seconds(10)));
    EXPECT_EQ(probe->GetParameterValue(ParameterGroupGlobal, 0, 1), 0xFE);

    // Another device drops them.
    ASSERT_TRUE(Edits().ChooseMidiInput(0, "Keys"));
    EXPECT_FALSE(Bound());
    EXPECT_EQ(f.settings.GetString("Settings", "MidiInputDeviceName"), "Keys");

    // A device that does not open is told; the stored choice stays.
    midi->failOpen_ = true;
    EXPECT_FALSE(Edits().ChooseMidiInput(1, "Knobs"));
    EXPECT_FALSE(Input().IsOpen());
    EXPECT_EQ(f.settings.GetInt("Settings", "MidiInputDevice", -1), 0);
    EXPECT_EQ(f.messages.texts,
              (std::vector<std::string>{"MidiInput init failed (\"Knobs\"): cannot open MIDI input port 1"}));
    // No choice closes the input and keeps the stored one.
    midi->failOpen_ = false;
    ASSERT_TRUE(Edits().ChooseMidiInput(1, "Knobs"));
    ASSERT_TRUE(Edits().ChooseMidiInput(-1, ""));
    EXPECT_FALSE(Input().IsOpen());
    EXPECT_EQ(f.settings.GetInt("Settings", "MidiInputDevice", -1), 1);
    // A stored port the system no longer has is no choice.
    ASSERT_TRUE(f.settings.WriteString("Settings", "MidiInputDeviceName", "Gone"));
    EXPECT_EQ(Edits().MidiInputChoice(names), CPreferenceEdits::MissingMidiInput);
    // "None" closes the input and stores none.
    ASSERT_TRUE(Edits().ChooseMidiInput(0, "Keys"));
    Edits().ChooseNoMidiInput();
    EXPECT_FALSE(Input().IsOpen());
    EXPECT_EQ(f.settings.GetInt("Settings", "MidiInputDevice", 0), -1);
    EXPECT_EQ(Edits().MidiInputChoice(names), CPreferenceEdits::NoMidiInput);
}

TEST_F(PreferenceEditsTest, ListsAreStoredInTheSettings)
{
    Edits().SetWaveDirectories({"/b", "/a"});
    EXPECT_EQ(f.session->WaveDirectories().Paths(), (std::vector<std::string>{"/b", "/a"}));
    EXPECT_EQ(f.settings.GetString("Settings", "WaveDir1"), "/a");
    Edits().SetMidiControllers({{2, 10, "Pan"}});
    EXPECT_EQ(f.session->MidiControllers().Entries().size(), 1u);
    EXPECT_EQ(f.settings.GetString("Settings", "MidiController0"), "Pan,2,10");
    EXPECT_TRUE(f.messages.texts.empty());
}

}  // namespace
