// The studio's MIDI input device: note-ons become MIDI keys of
// every machine, controllers change machine parameters through the bindings
// the Parameters dialog makes, and the Add Controller dialog may listen to
// every controller through the learning hook.
//
// Threads
// -------
// The MIDI system calls back on its own thread; for JACK that is its
// process thread, which must never wait. The callback only queues the
// message (wait-free, no allocation; a full queue drops it) and wakes the
// input's own dispatch thread. That thread takes the song lock, the way the
// editor side does, once for a batch of queued messages and hands them out
// under it: machines are added and removed only under the same lock, so the
// machine list and the bound machines stay put while it walks them, and a
// plug-in's OnMidiKey never meets a half-made or deleted machine.
//
// Lock order: the dispatch lock, then the song lock, then the bindings.
// Open, Close, SetSong and the destructor take the dispatch lock: call them
// without holding the song lock (otherwise they stall until the dispatch
// thread's wait for the song lock times out). BindController, UnbindMachine,
// SetLearnHook may be called with or without it.
#pragma once

#include "midi/MidiControllerBinding.h"

#include <platform/MidiDevices.h>
#include <platform/MidiMessageQueue.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CHostMachine;
class CSongGraph;

// One controller binding: the machine and the addressed value.
struct CMidiBinding {
    CHostMachine* machine = nullptr;
    int group = 0;
    int track = 0;
    int parameter = 0;

    bool operator==(const CMidiBinding&) const = default;
};

class CMidiInput {
public:
    static constexpr int Channels = 16;
    static constexpr int Controllers = 256;

    // Called as (controller, channel, value) for every controller message,
    // on the dispatch thread. It must return quickly and never wait for the
    // user-interface thread (queue the values to it instead).
    using LearnHook = void (*)(int controller, int channel, int value);

    // device may be null (no MIDI system reachable): nothing then opens.
    explicit CMidiInput(std::unique_ptr<platform::MidiIn> device, CSongGraph* song = nullptr);
    CMidiInput(const CMidiInput&) = delete;
    CMidiInput& operator=(const CMidiInput&) = delete;
    virtual ~CMidiInput();

    // The song whose machines get the keys; null: note-ons go nowhere.
    // Detaching waits for a dispatch in progress and drops every binding.
    void SetSong(CSongGraph* song);

    // The input ports of the system, in their order.
    std::vector<std::string> DeviceNames() const;
    // Closes an open device first (dropping the learning hook and every
    // binding), then opens port number device, or the port of that name.
    bool Open(int device);
    bool OpenByName(const std::string& name);
    void Close();
    bool IsOpen() const { return open.load(std::memory_order_acquire); }
    // The name of the open port; empty while closed.
    std::string OpenDeviceName() const;
    std::string LastError() const;

    void SetLearnHook(LearnHook hook);

    // Only while a device is open: adds the binding to the cell of the
    // definition's channel and controller unless it is there already. False
    // when nothing was bound: closed, no machine, channel outside 0..15 or
    // controller outside 0..255.
    bool BindController(const MidiControllerBinding& definition, CHostMachine* machine, int group, int track,
                        int parameter);
    // Removes every binding of the machine from every cell; the song calls
    // it for a machine that is going away, before its plug-in is deleted.
    void UnbindMachine(const CHostMachine* machine);
    // The bindings of one cell in the order they were made; empty outside
    // the ranges.
    std::vector<CMidiBinding> GetBindings(int channel, int controller) const;

    // Waits until every message received so far has been handed out (or
    // dropped); false on time-out.
    bool WaitUntilHandled(std::chrono::milliseconds timeout);

private:
    static constexpr int BatchLimit = 256;

    bool OpenWith(const std::string& name, int index);
    void CloseLocked();
    void Receive(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    void RunDispatch();
    int DispatchQueued();
    void Dispatch(const std::uint32_t* messages, int count);
    void ApplyBindings(CSongGraph& song, int channel, int controller, int value);
    void CountHandled(int count);
    void ClearBindings();

    std::unique_ptr<platform::MidiIn> device;
    CSongGraph* song;

    platform::MidiMessageQueue queue;
    std::atomic<std::uint64_t> queuedCount{0};
    std::mutex handledGuard;
    std::condition_variable handledChanged;
    std::uint64_t handledCount = 0;

    // Held while messages are handed out, and by whoever changes the device,
    // the song or the open state.
    mutable std::mutex dispatchGuard;
    std::atomic<bool> open{false};
    std::string deviceName;
    std::string lastError;

    std::mutex hookGuard;
    std::atomic<LearnHook> learnHook{nullptr};

    mutable std::mutex bindingsGuard;
    std::vector<std::vector<CMidiBinding>> cells;

    std::atomic<bool> stopping{false};
    std::thread dispatchThread;
};
