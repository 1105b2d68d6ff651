// The first calls a machine library sees for a new machine and for one of a
// loaded song, in order, recorded by the probe library itself.
#include "hostmachine/HostMachine.h"
#include "registry/LoadedMachineStart.h"
#include "registry/MachineTypeRegistry.h"
#include "support/RegistryFixtures.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <vector>

namespace {

using registrytest::GearTree;

// Host services no probe call needs.
class IdleHostCallbacks : public CHostCallbacks {
public:
    CWaveHead* LookupWave(int) override { return nullptr; }
    CWaveLayer* GetWaveLayer(int, int) override { return nullptr; }
    void ShowMessage(const char*) override {}
    void LockSong() override {}
    void UnlockSong() override {}
    int GetDriverWritePos() override { return 0; }
    int GetDriverPlayPos() override { return 0; }
    float* GetScratchBuffer() override { return nullptr; }
    void ClearScratchBuffer() override {}
    int FindFreeWave() override { return -1; }
    bool AllocWave(int, int, const char*) override { return false; }
    bool QueueEvent(unsigned, unsigned) override { return false; }
    void SendMidiShortMessage(int, unsigned) override {}
    const short* GetOscillatorSamples(int) override { return nullptr; }
    int GetEnvelopePointCount(int, int) override { return 0; }
    bool GetEnvelopePoint(int, int, int, uint16_t&, uint16_t&, int&) override { return false; }
    CWaveLayer* GetNearestLayer(int, int) override { return nullptr; }
};

// The machine's own block of a song file.
class BlockReader : public CMachineDataReader {
public:
    // Read copies n bytes from the current position and advances; a non-positive or overlong
    // request copies nothing and keeps the position, and at never exceeds the size, so the
    // subtraction cannot wrap.
    explicit BlockReader(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}
    void Read(void* dst, int n) override
    {
        if (n <= 0 || static_cast<size_t>(n) > bytes.size() - at)
            return;
        std::memcpy(dst, bytes.data() + at, static_cast<size_t>(n));
        at += static_cast<size_t>(n);
    }

private:
    std::vector<uint8_t> bytes;
    size_t at = 0;
};

class MachineStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The probe is copied into the generators folder as Probe.so; the registry then finds it
        // as "probe", and the tests below name the same type "PROBE" and "Probe".
        library = gear.Copy(gear.Generators(), PROBE_LIBRARY, "Probe.so");
        registry.RegisterMaster();
        registry.LoadAll(gear.root);
        ASSERT_NE(registry.FindMachineType("probe"), nullptr);
        // The probe's own record of its calls, from the library the registry loaded.
        handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(handle, nullptr);
        callLog = reinterpret_cast<const char* (*)()>(dlsym(handle, "ProbeCallLog"));
        clearLog = reinterpret_cast<void (*)()>(dlsym(handle, "ProbeClearLog"));
        ASSERT_TRUE(callLog && clearLog);
        // The callbacks are set before the document is made; clearing afterwards leaves only each
        // test's own calls in the log.
        song.SetHostCallbacks(&callbacks);
        ASSERT_TRUE(song.OnNewDocument());
        clearLog();
    }
    void TearDown() override
    {
        if (handle)
            dlclose(handle);
    }

    // Members are built in order and destroyed in reverse, so the gear tree outlives the registry,
    // and the registry outlives the song built from it.
    GearTree gear;
    std::string library;
    CMachineTypeRegistry registry;
    IdleHostCallbacks callbacks;
    CSong song{&registry};
    void* handle = nullptr;
    const char* (*callLog)() = nullptr;
    void (*clearLog)() = nullptr;
};

TEST_F(MachineStart, NewMachineIsInitialisedWithoutDataAndTheSmallestTrackCount)
{
    ASSERT_NE(song.NewMachine("PROBE", "Lead"), nullptr);
    // With no saved data, Init gets no reader and the track count is the type's smallest, 2.
    EXPECT_STREQ(callLog(), "CreateMachine;fields stored;Init(NULL);ApplyAttributes;SetTrackCount(2);Tick");
}

TEST_F(MachineStart, LoadedMachineGetsItsBlockAndItsSavedTrackCount)
{
    // The probe logs the int it reads from its block, so "reader 4242" shows the block reached
    // Init intact.
    const int saved = 4242;
    std::vector<uint8_t> block(sizeof saved);
    std::memcpy(block.data(), &saved, sizeof saved);
    struct Case {
        bool emptyBlock;
        int savedTracks;
        const char* calls;
    };
    // The track count of a song file is bounded by the type's range (2..8).
    const Case cases[] = {
        {false, 5, "CreateMachine;fields stored;Init(reader 4242);ApplyAttributes;SetTrackCount(5);Tick"},
        {true, 2, "CreateMachine;fields stored;Init(NULL);ApplyAttributes;SetTrackCount(2);Tick"},
        {false, 40, "CreateMachine;fields stored;Init(reader 4242);ApplyAttributes;SetTrackCount(8);Tick"},
        {true, -3, "CreateMachine;fields stored;Init(NULL);ApplyAttributes;SetTrackCount(2);Tick"},
    };
    int n = 0;
    for (const Case& c : cases) {
        clearLog();
        // Each case gets its own name: Loaded 0, Loaded 1 and so on.
        CHostMachine* machine = song.CreateMachine("Probe", "Loaded " + std::to_string(n++));
        ASSERT_NE(machine, nullptr);
        BlockReader reader(block);
        // A null reader stands for an empty block and shows up in the log as Init(NULL).
        StartLoadedMachine(*machine, c.emptyBlock ? nullptr : &reader, c.savedTracks);
        EXPECT_STREQ(callLog(), c.calls) << c.savedTracks;
        // The expected count clamps to 2..8: 5 stays 5, 40 becomes 8, and -3 becomes 2.
        EXPECT_EQ(machine->GetTrackCount(), c.savedTracks == 5 ? 5 : c.savedTracks == 40 ? 8 : 2);
    }
}

}  // namespace
