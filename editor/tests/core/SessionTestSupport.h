// A song session over the test machines, without Qt and without a driver:
// the tests play the player themselves, as a driver thread would.
#pragma once

#include "core/edits/MachineEdits.h"
#include "core/edits/ParameterEdits.h"
#include "core/edits/TransportEdits.h"
#include "core/session/SongSession.h"

#include <graph/HostMachine.h>
#include <notify/EditorNotify.h>
#include <player/Player.h>
#include <registry/MachineTypeRegistry.h>
#include <song/Song.h>

#include <platform/FakeMidi.h>
#include <platform/Settings.h>

#include <memory>
#include <mutex>
#include <string>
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
