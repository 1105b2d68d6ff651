/*
 * Carries MIDI messages from the device's callback to the song. Receive keeps only note-ons and
 * controllers and packs them into the queue. The dispatch thread, started in the constructor, pops
 * them in batches under the dispatch lock and takes one song lock per batch: note-ons go to
 * SendMidiKeyToAll, and controllers go to the learning hook and to the bound machines. Opening,
 * closing and changing the song take the same dispatch lock and drop the bindings, so no batch is
 * handed out while these change. queuedCount and handledCount let WaitUntilHandled tell when
 * everything queued so far has been dispatched or discarded.
 */
#include "midi/MidiInput.h"

#include "hostmachine/HostMachine.h"
#include "midi/MidiKeys.h"

#include <platform/MidiMessage.h>

#include <algorithm>

namespace {

// A flat table indexed by channel * Controllers + controller, 16 * 256 = 4096 cells; for example,
// channel 2, controller 7 is cell 519.
constexpr int CellCount = CMidiInput::Channels * CMidiInput::Controllers;

// The high nibble picks the message kind and the low nibble the channel, so 0xB3 is a controller
// change on channel 3.
bool IsControllerChange(std::uint8_t status) { return (status & 0xF0) == 0xB0; }
bool IsNoteOn(std::uint8_t status) { return (status & 0xF0) == 0x90; }

// A linear search of the song's machine list; ApplyBindings calls it while the song lock is held,
// so the list cannot change during the search.
bool InSong(CSongGraph& song, const CHostMachine* machine)
{
    const auto& machines = song.Machines();
    return std::find(machines.begin(), machines.end(), machine) != machines.end();
}

}  // namespace

CMidiInput::CMidiInput(std::unique_ptr<platform::MidiIn> midiDevice, CSongGraph* owner)
    : device(std::move(midiDevice)), song(owner), cells(CellCount)
{
    // Started in the body, after every member (dispatchThread is declared last) has been
    // constructed, because RunDispatch uses the queue, the locks and the cells at once.
    dispatchThread = std::thread([this] { RunDispatch(); });
}

CMidiInput::~CMidiInput()
{
    // Closing first stops the callback and empties the queue; stopping is then set and Signal
    // wakes queue.Wait, so RunDispatch's loop sees the flag and ends before the join.
    Close();
    stopping.store(true, std::memory_order_release);
    queue.Signal();
    dispatchThread.join();
}

void CMidiInput::SetSong(CSongGraph* newSong)
{
    std::lock_guard hold(dispatchGuard);
    // Setting the same song again keeps its bindings.
    if (newSong == song)
        return;
    song = newSong;
    // The bound machines belonged to the other song.
    ClearBindings();
}

std::vector<std::string> CMidiInput::DeviceNames() const
{
    std::lock_guard hold(dispatchGuard);
    return device ? device->PortNames() : std::vector<std::string>{};
}

bool CMidiInput::Open(int index)
{
    return OpenWith({}, index);
}

bool CMidiInput::OpenByName(const std::string& name)
{
    return OpenWith(name, -1);
}

bool CMidiInput::OpenWith(const std::string& name, int index)
{
    std::lock_guard hold(dispatchGuard);
    CloseLocked();
    // Bindings and the hook exist only for the device they were made with.
    SetLearnHook(nullptr);
    ClearBindings();
    if (!device) {
        lastError = "no MIDI system is reachable";
        return false;
    }
    auto receive = [this](std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
        Receive(status, data1, data2);
    };
    bool opened;
    // A name takes precedence over the index; Open passes an empty name to select by index.
    if (!name.empty()) {
        opened = device->OpenByName(name, receive);
    } else if (index < 0) {
        lastError = "no MIDI input port is chosen";
        return false;
    } else {
        opened = device->Open(static_cast<unsigned>(index), receive);
    }
    if (!opened) {
        lastError = device->LastError();
        return false;
    }
    if (name.empty()) {
        std::vector<std::string> names = device->PortNames();
        // The name is looked up in the port list; it stays empty if the index is past the list's
        // end.
        deviceName = static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)] : std::string();
    } else {
        deviceName = name;
    }
    lastError.clear();
    // Set last, after deviceName and lastError, so BindController and the dispatcher only see an
    // open input once it is fully set up.
    open.store(true, std::memory_order_release);
    return true;
}

void CMidiInput::Close()
{
    std::lock_guard hold(dispatchGuard);
    CloseLocked();
}

void CMidiInput::CloseLocked()
{
    // On an already closed input this does nothing, so the hook and bindings are not touched here.
    if (!open.load(std::memory_order_acquire))
        return;
    SetLearnHook(nullptr);
    // Once the device is closed its callback no longer runs, so nothing is
    // queued behind what is thrown away here.
    device->Close();
    open.store(false, std::memory_order_release);
    std::uint32_t message;
    int discarded = 0;
    // Thrown-away messages count as handled, so WaitUntilHandled does not wait for them.
    while (queue.Pop(message))
        ++discarded;
    CountHandled(discarded);
    ClearBindings();
    deviceName.clear();
}

std::string CMidiInput::OpenDeviceName() const
{
    std::lock_guard hold(dispatchGuard);
    return deviceName;
}

std::string CMidiInput::LastError() const
{
    std::lock_guard hold(dispatchGuard);
    return lastError;
}

void CMidiInput::SetLearnHook(LearnHook hook)
{
    // Waits for a call in progress: once the hook is cleared, nothing runs it.
    std::lock_guard hold(hookGuard);
    learnHook.store(hook, std::memory_order_release);
}

bool CMidiInput::BindController(const MidiControllerBinding& definition, CHostMachine* machine, int group, int track,
                                int parameter)
{
    if (!IsOpen() || !machine || definition.channel < 0 || definition.channel >= Channels ||
        definition.controller < 0 || definition.controller >= Controllers)
        return false;
    CMidiBinding binding{machine, group, track, parameter};
    std::lock_guard hold(bindingsGuard);
    auto& cell = cells[static_cast<size_t>(definition.channel * Controllers + definition.controller)];
    // Binding the same machine value twice leaves only one entry.
    if (std::find(cell.begin(), cell.end(), binding) == cell.end())
        cell.push_back(binding);
    return true;
}

void CMidiInput::UnbindMachine(const CHostMachine* machine)
{
    std::lock_guard hold(bindingsGuard);
    for (auto& cell : cells)
        std::erase_if(cell, [machine](const CMidiBinding& b) { return b.machine == machine; });
}

std::vector<CMidiBinding> CMidiInput::GetBindings(int channel, int controller) const
{
    if (channel < 0 || channel >= Channels || controller < 0 || controller >= Controllers)
        return {};
    std::lock_guard hold(bindingsGuard);
    // A copy is returned, so the caller can read it without bindingsGuard.
    return cells[static_cast<size_t>(channel * Controllers + controller)];
}

void CMidiInput::ClearBindings()
{
    std::lock_guard hold(bindingsGuard);
    for (auto& cell : cells) {
        cell.clear();
        cell.shrink_to_fit();
    }
}

bool CMidiInput::WaitUntilHandled(std::chrono::milliseconds timeout)
{
    // A snapshot: messages queued after this call are not waited for. With 10 queued and 7
    // handled, it waits for 3 more.
    std::uint64_t target = queuedCount.load(std::memory_order_acquire);
    std::unique_lock hold(handledGuard);
    return handledChanged.wait_for(hold, timeout, [&] { return handledCount >= target; });
}

void CMidiInput::CountHandled(int count)
{
    if (count == 0)
        return;
    {
        std::lock_guard hold(handledGuard);
        // Updated under handledGuard so the wait_for predicate cannot miss the change between its
        // check and its sleep.
        handledCount += static_cast<std::uint64_t>(count);
    }
    handledChanged.notify_all();
}

void CMidiInput::Receive(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    // The MIDI system's thread: queue and return. Only note-ons and
    // controllers are wanted; clock and the rest never wake the dispatcher.
    if (!IsNoteOn(status) && !IsControllerChange(status))
        return;
    // The message is pushed before it is counted, so the dispatcher may count it handled first;
    // handledCount can briefly run ahead, which the >= in WaitUntilHandled allows. A push refused
    // by a full queue is not counted.
    if (queue.Push(platform::PackMidiMessage(status, data1, data2)))
        queuedCount.fetch_add(1, std::memory_order_release);
}

void CMidiInput::RunDispatch()
{
    while (!stopping.load(std::memory_order_acquire)) {
        queue.Wait();
        // Drains batch after batch until one comes back empty; stopping is only checked again
        // after that.
        while (DispatchQueued() > 0) {
        }
    }
}

int CMidiInput::DispatchQueued()
{
    std::uint32_t batch[BatchLimit];
    int count = 0;
    {
        std::lock_guard hold(dispatchGuard);
        while (count < BatchLimit && queue.Pop(batch[count]))
            ++count;
        // While closed, popped messages are counted as handled but not dispatched.
        if (count > 0 && open.load(std::memory_order_acquire))
            Dispatch(batch, count);
    }
    CountHandled(count);
    return count;
}

void CMidiInput::Dispatch(const std::uint32_t* messages, int count)
{
    // One hold of the song lock for the batch; a time-out (the user has been
    // told) drops the batch's keys and controller values.
    bool songHeld = song && song->Lock();
    // Unpacks the queued word: the status is the low byte, data1 is bits 8 to 15 and data2 is bits
    // 16 to 23. For example, 0x00407FB1 is a controller on channel 1, number 127, value 64.
    for (int i = 0; i < count; ++i) {
        auto status = static_cast<std::uint8_t>(messages[i]);
        int data1 = static_cast<int>((messages[i] >> 8) & 0xFF);
        int data2 = static_cast<int>((messages[i] >> 16) & 0xFF);
        int channel = status & 0x0F;
        if (IsControllerChange(status)) {
            {
                // The hook runs even when the song lock could not be had, because learning needs
                // no song.
                std::lock_guard hold(hookGuard);
                if (LearnHook hook = learnHook.load(std::memory_order_acquire))
                    hook(data1, channel, data2);
            }
            if (songHeld)
                ApplyBindings(*song, channel, data1, data2);
        } else if (songHeld) {
            // A note-on with velocity 0 goes out as it came.
            SendMidiKeyToAll(*song, channel, data1, data2);
        }
    }
    if (songHeld)
        song->Unlock();
}

void CMidiInput::ApplyBindings(CSongGraph& target, int channel, int controller, int value)
{
    std::lock_guard hold(bindingsGuard);
    // The index stays in range: channel is a low nibble (0..15) and controller is a data byte
    // (0..255).
    for (const CMidiBinding& binding : cells[static_cast<size_t>(channel * Controllers + controller)]) {
        // A machine that left the song without its bindings being dropped is
        // never touched.
        if (InSong(target, binding.machine))
            binding.machine->SetParameterFromMidi(binding.group, binding.track, binding.parameter, value);
    }
}
