// The MIDI Output choice on a JACK server of the test's own, as the studio
// makes it: the studio's own MIDI ports are offered on neither page, and a
// port chosen on the MIDI Output page is the port its device opens at the
// next start, while other programs' ports before it come and go.
#include "JackServerFixture.h"

#include "core/prefs/MidiOutChoice.h"

#include <host/MidiOutDevices.h>
#include <platform/MidiDevices.h>
#include <platform/MidiMessage.h>
#include <platform/Settings.h>
#include <platform/SettingsStorage.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace jackserver;

// Another program's MIDI input: a MIDI dump of its own, with its log.
struct OtherProgram {
    OtherProgram(const Server& on, const std::string& tag)
        : client("quomdump-" + tag), port(client + ":input"), log(::testing::TempDir() + client + ".log"),
          dump({"jack_midi_dump", client}, on.name, log)
    {
    }
    ::testing::AssertionResult Up(const Server& on) const
    {
        if (WaitUntil([&] { return PortsOf(on.name).find(port + "\n") != std::string::npos; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << port << " did not come up";
    }
    // Ends the program and waits until the server let its client go: a
    // server stopped while it still holds a dead client is slow to end.
    ::testing::AssertionResult Gone(const Server& on)
    {
        dump.Stop(SIGTERM);
        if (WaitUntil([&] { return PortsOf(on.name).find(port + "\n") == std::string::npos; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << port << " stayed";
    }
    const std::string client, port, log;
    Child dump;
};

// The studio's side of one start: its MIDI output devices with the choice
// read from the settings, and a MIDI input of its own open on the
// sequencer, so that both directions of the studio have ports on the server.
class Start {
public:
    Start(platform::Settings& settings, const Server& on) : choice(devices, [this] { return Port(); })
    {
        std::string error;
        in = platform::CreateMidiIn(platform::MidiBackend::Jack, midiName, error);
        opened = in && in->OpenByName(on.Sequencer(), [](std::uint8_t, std::uint8_t, std::uint8_t) {});
        choice.Load(settings);
        told = choice.Sync();
    }
    ~Start() { in.reset(); }

    std::unique_ptr<platform::MidiOut> Port()
    {
        std::string error;
        return platform::CreateMidiOut(platform::MidiBackend::Jack, midiName, error);
    }
    // The studio's own ports in a list: none may be there.
    std::vector<std::string> Own(const std::vector<std::string>& names) const
    {
        std::vector<std::string> own;
        for (const std::string& name : names)
            if (name.rfind(midiName, 0) == 0)
                own.push_back(name);
        return own;
    }
    // A note sent to device reaches the dump whose log it is.
    ::testing::AssertionResult Reaches(int device, const std::string& log)
    {
        const std::size_t before = ReadFile(log).size();
        bool arrived = WaitUntil([&] {
            devices.Send(device, platform::PackMidiMessage(0x90, 60, 64), true);
            return ReadFile(log).size() > before;
        });
        if (arrived)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "nothing sent to device " << device << " reaches " << log;
    }

    const std::string midiName = OwnClientName("QuomChoiceTest");
    CMidiOutDevices devices;
    CMidiOutChoice choice;
    std::unique_ptr<platform::MidiIn> in;
    bool opened = false;
    std::vector<std::string> told;
};

TEST(MidiOutChoiceOnJack, TheStudiosOwnPortsAreNeverOfferedAndAChosenPortIsKeptByName)
{
    JACKSERVER_NEEDS_JACK();
    const std::string pid = std::to_string(getpid());
    Server a(0, "choice-" + pid);
    setenv("JACK_DEFAULT_SERVER", a.name.c_str(), 1);
    ASSERT_TRUE(a.Start());
    platform::Settings settings{std::make_unique<platform::MemorySettingsStorage>("")};
    const int rounds = Rounds(1);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto early = std::make_unique<OtherProgram>(a, "early-" + pid);
        ASSERT_TRUE(early->Up(a));
        OtherProgram target(a, "target-" + pid);
        ASSERT_TRUE(target.Up(a));
        {
            Start studio(settings, a);
            ASSERT_TRUE(studio.opened) << studio.in->LastError();
            // Both pages: the other programs' ports, never the studio's own.
            const std::vector<std::string> outputs = studio.choice.DeviceNames();
            const std::vector<std::string> inputs = studio.in->PortNames();
            EXPECT_EQ(studio.Own(outputs), std::vector<std::string>{});
            EXPECT_EQ(studio.Own(inputs), std::vector<std::string>{});
            EXPECT_NE(std::find(inputs.begin(), inputs.end(), a.Sequencer()), inputs.end());
            const auto at = std::find(outputs.begin(), outputs.end(), target.port);
            ASSERT_NE(at, outputs.end());
            ASSERT_NE(std::find(outputs.begin(), at, early->port), at) << "the early port comes first";
            // The MIDI Output page: the target checked, OK.
            std::vector<bool> checked(outputs.size(), false);
            checked[static_cast<std::size_t>(at - outputs.begin())] = true;
            studio.choice.SetListed(outputs, checked);
            ASSERT_TRUE(studio.choice.Save(settings));
            EXPECT_EQ(studio.choice.Sync(), std::vector<std::string>{});
        }
        const MidiOutFlags flags = ParseOpenMidiOutDevs(settings.GetString("Settings", OpenMidiOutDevsKey));
        ASSERT_EQ(flags.count(), 1u);
        int device = 0;
        while (!flags.test(static_cast<std::size_t>(device)))
            ++device;

        // The next starts: the early program's port gone, then another
        // program's port added. The device opens the target each time, and
        // the page shows it checked.
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start == 0 ? "a port before it removed" : "another port added");
            std::unique_ptr<OtherProgram> late;
            if (start == 0) {
                ASSERT_TRUE(early->Gone(a));
                early.reset();
            } else {
                late = std::make_unique<OtherProgram>(a, "late-" + pid);
                ASSERT_TRUE(late->Up(a));
            }
            Start studio(settings, a);
            EXPECT_EQ(studio.told, std::vector<std::string>{});
            EXPECT_EQ(studio.choice.NameOf(device), target.port);
            EXPECT_TRUE(studio.Reaches(device, target.log));
            const std::vector<std::string> outputs = studio.choice.DeviceNames();
            EXPECT_EQ(studio.Own(outputs), std::vector<std::string>{});
            const std::vector<bool> checks = studio.choice.ChecksFor(outputs);
            for (std::size_t i = 0; i < outputs.size(); ++i)
                EXPECT_EQ(checks[i], outputs[i] == target.port) << outputs[i];
            if (late) {
                ASSERT_TRUE(late->Gone(a));
            }
        }
        ASSERT_TRUE(target.Gone(a));
        settings.Remove("Settings", OpenMidiOutDevsKey);
    }
    a.Stop(SIGTERM);
}

}  // namespace
