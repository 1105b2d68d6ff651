/*
 * Builds a song session over the test machine types, records every change it is told, and plays
 * the player by calling its audio callback directly, as a driver would. Test plug-ins are read
 * back through a function their shared libraries export. DriverThread runs the same render call in
 * a loop on its own thread and publishes block and tick counts for the waits to poll.
 */
#include "SessionTestSupport.h"

#include "WaitUntil.h"

#include <midi/MidiInput.h>

#include <dlfcn.h>

TestMachineProbe ProbeOf(const std::string& library)
{
    // These libraries are looked up under Generators; any other name is taken to be an effect.
    bool generator = library == "Test Probe" || library == "Test Bare" || library == "Test Words" ||
                     library == "Test Twin" || library == "Test Tracks" ||
                     library == "Test Waves";
    std::string path =
        std::string(EDITOR_TEST_PROGRAM) + "/Gear/" + (generator ? "Generators/" : "Effects/") + library + ".so";
    // Already loaded by the registry: this only finds it again.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // Every field is -2 when the library is not loaded and -3 when it lacks the probe function, so
    // neither can pass for a value a plug-in received.
    if (!handle)
        return {-2, -2, -2, -2, -2, -2, -2, -2};
    using Probe = TestMachineProbe (*)();
    auto probe = reinterpret_cast<Probe>(dlsym(handle, "TestMachineLastValues"));
    TestMachineProbe values = probe ? probe() : TestMachineProbe{-3, -3, -3, -3, -3, -3, -3, -3};
    // RTLD_NOLOAD still takes a reference, so this close only gives that one back; the registry's
    // load stays.
    dlclose(handle);
    return values;
}

SessionFixture::SessionFixture()
{
    SongSessionSetup setup;
    setup.settings = &settings;
    setup.messages = &messages;
    setup.machineTypes = &types;
    session = std::make_unique<CSongSession>(setup);
    session->LoadMachineTypes(EDITOR_TEST_PROGRAM);
    session->CreateSong();
    // Subscribed after CreateSong, so changes told while the song was created are not recorded.
    subscription = session->Changes().Subscribe([this](const SongChange& change) { changes.push_back(change); });
}

SessionFixture::~SessionFixture()
{
    // The subscription is dropped before the session it lives in, and the types are freed only
    // after the session and its machines are gone.
    session->Changes().Unsubscribe(subscription);
    session.reset();
    types.FreeAll();
}

const CMachineType& SessionFixture::Type(const std::string& name)
{
    const CMachineType* type = types.FindMachineType(name);
    if (!type)
        throw std::runtime_error("no machine type " + name);
    return *type;
}

CHostMachine* SessionFixture::Add(const std::string& typeName, const std::string& name, float x, float y)
{
    return session->Machines().AddMachine(Type(typeName), name, x, y);
}

void SessionFixture::Render(int frames)
{
    int n = frames;
    session->Player()->AudioCallback(&n);
}

void SessionFixture::RenderTick()
{
    // At most 4096 callbacks, so a song whose tick counter never moves ends the loop instead of
    // hanging the test.
    unsigned start = Song().tickCounter;
    for (int i = 0; i < 4096 && Song().tickCounter == start; ++i)
        Render();
}

platform::FakeMidiIn* SessionFixture::OpenFakeMidiInput()
{
    auto device = std::make_unique<platform::FakeMidiIn>();
    platform::FakeMidiIn* fake = device.get();
    session->OpenMidiInput(std::move(device));
    if (!session->MidiInput()->Open(0))
        return nullptr;
    // Learning is switched on only once the device has opened.
    session->StartLearningControllers();
    return fake;
}

std::vector<ChangeKind> SessionFixture::Kinds() const
{
    std::vector<ChangeKind> kinds;
    for (const SongChange& change : changes)
        kinds.push_back(change.kind);
    return kinds;
}

DriverThread::DriverThread(SessionFixture& f)
    : thread([this, &f] {
          // Each block stores the tick counter, then bumps the block count, until Stop sets the
          // flag.
          while (!stop.load()) {
              f.Render(64);
              ticks.store(f.Song().tickCounter, std::memory_order_relaxed);
              blocks.fetch_add(1);
          }
      })
{
}

void DriverThread::Stop()
{
    stop.store(true);
    // The joinable check lets the destructor call Stop again after an explicit Stop.
    if (thread.joinable())
        thread.join();
}

bool DriverThread::WaitForBlocks(unsigned more)
{
    // The target is fixed from the count at the call, so blocks played meanwhile count towards it.
    const unsigned until = Blocks() + more;
    return WaitUntil([&] { return Blocks() >= until; }, std::chrono::minutes(1));
}

bool DriverThread::WaitForTicks(unsigned count)
{
    return WaitUntil([&] { return Ticks() >= count; }, std::chrono::minutes(1));
}
