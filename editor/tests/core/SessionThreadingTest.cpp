// Every edit operation from the user-interface thread while a driver thread
// plays the song, a MIDI thread sends notes and bound controllers, and the
// learning hook posts to the change stream: run under ThreadSanitizer.
#include "SessionTestSupport.h"

#include <midi/MidiControllerBinding.h>
#include <midi/MidiInput.h>

#include <platform/FakeMidi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace {

// Three threads share one session here: a driver thread renders 64-frame blocks, a MIDI thread
// feeds controller and note messages, and this thread applies random edits. Only the checks after
// the join look at results. Before that, a failed edit or a refused connection is part of the mix
// and is never asserted.
TEST(SessionThreading, EditsWhileThePlayerRendersAndMidiDelivers)
{
    SessionFixture f;
    platform::FakeMidiIn* fake = f.OpenFakeMidiInput();
    ASSERT_NE(fake, nullptr);
    CMachineEdits& machines = f.session->Machines();
    CHostMachine* bound = f.Add("Test Probe", "Bound");
    ASSERT_TRUE(machines.Connect(bound, f.Master(), ConnectionPanCentre));
    MidiControllerBinding level{0, 7, "Level"};
    // The binding ties controller 7 on channel 0 to a global parameter of the bound machine. Each
    // control message from the MIDI thread therefore writes that parameter while the edits below
    // run.
    ASSERT_TRUE(f.session->MidiInput()->BindController(level, bound, ParameterGroupGlobal, 0, 1));
    // The transport is already playing when the driver thread starts, so every render during the
    // edits runs with the song in play.
    f.session->Transport().Play();

    // One flag stops both threads. It is set only after the last edit and the final pump, so both
    // threads run for the whole edit loop.
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        while (!stop.load())
            f.Render(64);
    });
    std::thread midi([&] {
        for (int i = 0; !stop.load(); ++i) {
            // Status 0xB0 with controller 7 matches the binding above. The value cycles through 0
            // to 127 by masking, so i = 130 sends 2.
            fake->Deliver(0xB0, 7, static_cast<uint8_t>(i & 0x7F));
            // Note numbers cycle over 36 to 59 (36 + i % 24), each with velocity 100.
            fake->Deliver(0x90, static_cast<uint8_t>(36 + i % 24), 100);
            // Yielding keeps this loop from spinning flat out against the driver and the edit
            // thread.
            std::this_thread::yield();
        }
    });

    // The fixed seed keeps the choice of edits the same from run to run, as long as the adds and
    // removes succeed the same way.
    std::mt19937 random(20261215);
    std::vector<CHostMachine*> made;
    // Until a machine has been made, pick returns nullptr, and the cases that need one do nothing.
    // The two picks a and b may be the same machine.
    auto pick = [&]() -> CHostMachine* {
        return made.empty() ? nullptr : made[random() % made.size()];
    };
    for (int step = 0; step < 1500; ++step) {
        CHostMachine* a = pick();
        CHostMachine* b = pick();
        // There are fourteen outcomes. Cases 0 and 1 both add a machine, so adds come about twice
        // as often as any single edit. Only outcome 13 reaches the default and pumps the change
        // stream.
        switch (random() % 14) {
        case 0:
        case 1: {
            const char* type = random() % 2 ? "Test Probe" : "Test Effect";
            // Add may return nullptr. Only machines that were made enter the list, so pick never
            // hands out a failed add.
            if (CHostMachine* m = f.Add(type, "M" + std::to_string(step)))
                made.push_back(m);
            break;
        }
        case 2:
            // A machine leaves the list only when the session accepted its removal, so the list
            // holds just the machines still in the song.
            if (a && machines.RemoveMachine(a))
                std::erase(made, a);
            break;
        case 3:
            if (a)
                machines.RenameMachine(a, "R" + std::to_string(step));
            break;
        case 4:
            if (a)
                machines.MoveMachine(a, 0.1f, -0.1f);
            break;
        case 5:
            // The two machines may be the same or may close a loop. The result of Connect is
            // ignored, so a refused connection is also exercised.
            if (a && b)
                machines.Connect(a, b, ConnectionPanCentre);
            else if (a)
                machines.Connect(a, f.Master(), ConnectionPanCentre);
            break;
        case 6:
            if (a && a->GetOutputCount() > 0)
                machines.Disconnect(a, (*a->FirstOutput())->destination);
            break;
        case 7:
            if (a && a->GetOutputCount() > 0) {
                // The amplitude is drawn from 0 to 16384 and the pan from 0 to 32768, both
                // including the top value.
                machines.SetAmp(**a->FirstOutput(), static_cast<int>(random() % 16385));
                machines.SetPan(**a->FirstOutput(), static_cast<int>(random() % 32769));
            }
            break;
        case 8:
            if (a && a->GetType() == MachineKindGenerator)
                f.session->Parameters().SetValue(a, ParameterGroupGlobal, 0, 1, static_cast<int>(random() % 0xFF));
            break;
        case 9:
            // The tempo is drawn from 60 to 259 and the second argument from 1 to 8.
            f.session->Transport().SetTempo(60 + static_cast<int>(random() % 200), 1 + static_cast<int>(random() % 8));
            f.session->Transport().SetMasterVolume(static_cast<int>(random() % 0x4000));
            break;
        case 10:
            if (a) {
                machines.SetMute(a, random() % 2 == 0);
                // Solo goes to a generator. Any other kind gets nullptr instead, so both setting
                // and clearing a solo happen.
                machines.SetSolo(a->GetType() == MachineKindGenerator ? a : nullptr);
            }
            break;
        case 11:
            if (a && a->GetType() == MachineKindGenerator) {
                machines.SetAttributes(a, {static_cast<int>(random() % 100), 1});
                f.session->Parameters().SetTrackCount(a, 1 + static_cast<int>(random() % 4));
            }
            break;
        case 12:
            machines.UnmuteAll();
            break;
        default:
            f.session->Pump();
            break;
        }
    }
    // Changes queued by the last edits are handled while both threads are still running.
    f.session->Pump();
    stop.store(true);
    // After both joins, no other thread touches the session, so the checks below see a settled
    // state.
    driver.join();
    midi.join();
    // The learning hook and the bound controller kept working throughout.
    f.ClearChanges();
    // One more controller message is sent with the threads gone. WaitUntilHandled waits up to ten
    // seconds for the MIDI input to process it, and Drain then delivers the posted changes into
    // the list, which must not be empty.
    ASSERT_TRUE(fake->Deliver(0xB0, 7, 5));
    ASSERT_TRUE(f.session->MidiInput()->WaitUntilHandled(std::chrono::seconds(10)));
    f.session->Changes().Drain();
    EXPECT_FALSE(f.changes.empty());
    // Clearing the song that every thread touched ends the test with a full teardown.
    EXPECT_TRUE(f.session->ClearSong());
}

}  // namespace
