// A machine going away: the song tells the services that hold it, in one
// order, before the machine frees its patterns and its plug-in.
#include "../support/RecordingNotify.h"
#include "events/EventTimer.h"
#include "midi/MidiInput.h"
#include "support/SongTestMachines.h"

#include <platform/FakeMidi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

using songtest::TestSong;

constexpr MidiControllerBinding Volume{0, 7, "Volume"};

// What the services and the machine still held of it at a moment.
struct Held {
    bool bindings;   // the MIDI input's controller bindings
    int events;      // events pending in the timer, the other machine's one included
    size_t patterns; // the machine's own patterns
    bool operator==(const Held&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Held& h)
{
    return out << "{bindings " << h.bindings << ", events " << h.events << ", patterns " << h.patterns << '}';
}

// Two probes, each bound to a controller, with an event queued and a
// pattern; what the lead machine still holds is noted when the editor hears
// it is deleted and when its plug-in goes.
struct Studio {
    RecordingNotify notify;
    CEventTimer timer;
    CMidiInput midi{std::make_unique<platform::FakeMidiIn>(std::vector<std::string>{"Keys"})};
    std::optional<TestSong> song;
    CHostMachine* lead = nullptr;
    CHostMachine* bass = nullptr;
    std::vector<std::pair<std::string, Held>> seen;

    Studio()
    {
        song.emplace(CSongServices{.notify = &notify, .eventTimer = &timer, .midiInput = &midi});
        EXPECT_TRUE(midi.Open(0));
        lead = song->Probe("lead");
        bass = song->Probe("bass");
        for (CHostMachine* machine : {lead, bass}) {
            EXPECT_TRUE(midi.BindController(Volume, machine, ParameterGroupGlobal, 0, 1));
            EXPECT_TRUE(timer.AddTimedEvent(100, machine, 1));
            EXPECT_NE(machine->NewPattern("a", 4), nullptr);
        }
        notify.onDeleted = [this](CHostMachine& machine) {
            if (&machine == lead)
                seen.emplace_back("editor told", HeldOf(machine));
        };
        TestSong::ProbeOf(lead).onDestroyed = [this] { seen.emplace_back("plug-in deleted", HeldOf(*lead)); };
    }

    Held HeldOf(const CHostMachine& machine) const
    {
        const std::vector<CMidiBinding> bound = midi.GetBindings(Volume.channel, Volume.controller);
        const bool bindings =
            std::any_of(bound.begin(), bound.end(), [&](const CMidiBinding& b) { return b.machine == &machine; });
        return {bindings, timer.PendingCount(), machine.patterns.size()};
    }
};

TEST(MachineRelease, TheServicesHearOfAMachineInOrderBeforeItsPartsGo)
{
    const struct {
        const char* how;
        bool removed;               // RemoveMachine, or the whole song going
        size_t patternsWhenTold;    // a removal takes the patterns out before, and frees them after
    } cases[] = {
        {"removed", true, 0},
        {"with its song", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Studio studio;
        if (c.removed)
            ASSERT_TRUE(studio.song->song.RemoveMachine(studio.lead));
        else
            studio.song.reset();
        // The bindings went before the editor heard of it, the queued
        // events after it and before the plug-in.
        const std::vector<std::pair<std::string, Held>> expected{
            {"editor told", {false, 2, c.patternsWhenTold}},
            {"plug-in deleted", {false, 1, 0}},
        };
        EXPECT_EQ(studio.seen, expected);
        if (c.removed) {
            // The other machine keeps all it had.
            EXPECT_TRUE(studio.HeldOf(*studio.bass).bindings);
            EXPECT_EQ(studio.timer.PendingCount(), 1);
            EXPECT_EQ(studio.notify.Deleted(), 1);
        } else {
            EXPECT_EQ(studio.notify.Deleted(), 3);  // the master and both probes
            EXPECT_EQ(studio.timer.PendingCount(), 0);
        }
    }
}

}  // namespace
