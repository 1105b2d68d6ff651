// A song session over the test machines, without Qt and without a driver:
// the tests play the player themselves, as a driver thread would.
#pragma once

#include "core/edits/MachineEdits.h"
#include "core/edits/ParameterEdits.h"
#include "core/edits/TransportEdits.h"
#include "core/session/SongSession.h"

#include <hostmachine/HostMachine.h>
#include <notify/EditorNotify.h>
#include <player/Player.h>
#include <registry/MachineTypeRegistry.h>
#include <song/Song.h>

#include <platform/FakeMidi.h>
#include <platform/Settings.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What the test machines' plug-ins last received (see TestMachine.cpp).
struct TestMachineProbe {
    int level, wide, volume, applyCount, gain, commandCount, lastCommand;
    int rate;  // the samples per second of the timing record
};
// The probe of one test machine library by its file name ("Test Probe").
TestMachineProbe ProbeOf(const std::string& library);

struct RecordedMessages : CEditorNotify {
    std::mutex guard;
    std::vector<std::string> texts;
    void PostMessage(std::string_view text, std::string_view) override
    {
        std::lock_guard hold(guard);
        texts.emplace_back(text);
    }
};

struct SessionFixture {
    RecordedMessages messages;
    platform::Settings settings{std::make_unique<platform::MemorySettingsStorage>(std::string())};
    CMachineTypeRegistry types;
    std::unique_ptr<CSongSession> session;
    std::vector<SongChange> changes;
    int subscription = 0;

    SessionFixture();
    ~SessionFixture();

    CSong& Song() { return session->Song(); }
    CHostMachine* Master() { return Song().Machines().front(); }
    const CMachineType& Type(const std::string& name);
    CHostMachine* Add(const std::string& typeName, const std::string& name, float x = 0, float y = 0);
    // One driver callback of frames.
    void Render(int frames = 256);
    // Renders until the song has ticked at least once more.
    void RenderTick();
    std::vector<ChangeKind> Kinds() const;
    // A MIDI input on a fake device, opened and learning controllers; null
    // when it did not open.
    platform::FakeMidiIn* OpenFakeMidiInput();
    void ClearChanges() { changes.clear(); }
};

// A driver's thread for the threading tests: plays the session's player in
// blocks of 64 frames, without pause, until it is stopped.
class DriverThread {
public:
    explicit DriverThread(SessionFixture& f);
    ~DriverThread() { Stop(); }
    void Stop();
    unsigned Blocks() const { return blocks.load(); }
    // The song's tick counter after the last block.
    unsigned Ticks() const { return ticks.load(); }
    // Wait, for a minute at the most, until the driver has played more
    // blocks, or until the song has ticked up to the count.
    bool WaitForBlocks(unsigned more);
    bool WaitForTicks(unsigned count);

private:
    std::atomic<bool> stop{false};
    std::atomic<unsigned> blocks{0};
    std::atomic<unsigned> ticks{0};
    std::thread thread;
};
