// A song with a wave table, the event timer and MIDI devices behind one
// host callbacks object, and machines whose plug-ins reach the host through
// it; messages meant for the user are recorded.
#pragma once

#include "../../support/RecordingNotify.h"
#include "events/EventTimer.h"
#include "graph/CurrentMachine.h"
#include "graph/MasterMachine.h"
#include "host/HostCallbacksImpl.h"
#include "host/MidiOutDevices.h"
#include "hostmachine/HostMachine.h"
#include "song/Song.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hosttest {

// A plug-in whose operations run what the test gives them.
struct HostUser : CMachinePlugin {
    std::function<void(int note)> onMidiKey;
    std::function<void()> onRender;
    std::vector<unsigned> events;
    void OnMidiKey(int /*channel*/, int note, int /*velocity*/) override
    {
        if (onMidiKey)
            onMidiKey(note);
    }
    void OnEvent(unsigned data) override { events.push_back(data); }
    bool Render(float* buffer, int n, int /*mode*/) override
    {
        if (onRender)
            onRender();
        for (int i = 0; i < n; ++i)
            buffer[i] = 100.0f;
        return true;
    }
};

inline CMachinePlugin* CreateHostUser() { return new HostUser; }

inline const CMachineType& HostUserType()
{
    static const CMachineDesc desc{MachineKindGenerator, 12, 0, 0, 0, 0, 0, nullptr, 0, nullptr,
                                   "User", "User", "Tests", nullptr};
    static const CMachineType type{MachineKindGenerator, "User", nullptr, &desc, &CreateHostUser};
    return type;
}

inline HostUser& User(CHostMachine* machine) { return *static_cast<HostUser*>(machine->GetPlugin()); }

class HostFixture : public ::testing::Test {
protected:
    HostFixture()
    {
        song.SetHostCallbacks(&host);
        song.CreateMachine(MasterMachineType(), "Master");
    }

    CWaveTable& Waves() { return song.GetWaveTable(); }

    // Puts a wave with layers at these root notes (each of count samples)
    // under wave number `number`.
    CWave* PutWave(int number, const std::vector<int>& roots, int count = 8)
    {
        std::unique_ptr<CWave> wave = Waves().NewWave();
        for (int root : roots)
            EXPECT_TRUE(wave->AddLayer(root, count));
        CWave* raw = wave.get();
        EXPECT_TRUE(Waves().PutWave(number - 1, std::move(wave)));
        return raw;
    }

    CHostMachine* AddUser(const std::string& name) { return song.CreateMachine(HostUserType(), name); }

    RecordingNotify notify;
    CEventTimer timer;
    CMidiOutDevices midi;
    CSong song{nullptr, {.notify = &notify, .eventTimer = &timer}};
    CHostCallbacksImpl host{song, song.GetWaveTable(), timer, midi};
};

}  // namespace hosttest
