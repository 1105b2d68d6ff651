/*
 * Test MIDI ports: FakeMidiIn hands what Deliver is given to the open port's callback, and
 * FakeMidiOut records each packed message sent while open. failOpen_ and failClose_ make opens and
 * closes fail, and ports_ holds the port names, indexed by the number Open takes. Every method
 * takes the port's mutex.
 */
#include <platform/FakeMidi.h>
#include <platform/MidiMessage.h>

namespace platform {

bool FakeMidiIn::Open(unsigned index, Callback callback) {
    // Any earlier port is closed first, so a failed open leaves the input closed rather than still
    // open on the old port.
    Close();
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (failOpen_ || index >= ports_.size()) {
        lastError_ = "cannot open MIDI input port " + std::to_string(index);
        return false;
    }
    callback_ = std::move(callback);
    openIndex_ = static_cast<int>(index);
    ++opens_;
    return true;
}

bool FakeMidiIn::OpenByName(const std::string& name, Callback callback) {
    for (std::size_t i = 0; i < ports_.size(); ++i)
        if (ports_[i] == name) return Open(static_cast<unsigned>(i), std::move(callback));
    // A name that is not found also closes the input, just as a failed Open does.
    Close();
    lastError_ = "there is no MIDI input port named \"" + name + "\"";
    return false;
}

void FakeMidiIn::Close() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    callback_ = nullptr;
    openIndex_ = -1;
}

bool FakeMidiIn::IsOpen() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return openIndex_ >= 0;
}

bool FakeMidiIn::Deliver(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    // The mutex is recursive, so a callback run from here may call Close or IsOpen on this input
    // on the same thread without deadlocking.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (openIndex_ < 0 || !callback_) return false;
    callback_(status, data1, data2);
    return true;
}

bool FakeMidiOut::Open(unsigned index) {
    std::lock_guard lock(mutex_);
    if (failOpen_ || index >= ports_.size()) {
        lastError_ = "cannot open MIDI output port " + std::to_string(index);
        return false;
    }
    openIndex_ = static_cast<int>(index);
    return true;
}

bool FakeMidiOut::OpenByName(const std::string& name) {
    for (std::size_t i = 0; i < ports_.size(); ++i)
        if (ports_[i] == name) return Open(static_cast<unsigned>(i));
    std::lock_guard lock(mutex_);
    lastError_ = "there is no MIDI output port named \"" + name + "\"";
    return false;
}

void FakeMidiOut::Close() {
    std::lock_guard lock(mutex_);
    // With failClose_ set the port stays open and only the error text changes.
    if (failClose_) {
        lastError_ = "cannot close MIDI output port";
        return;
    }
    openIndex_ = -1;
}

bool FakeMidiOut::IsOpen() const {
    std::lock_guard lock(mutex_);
    return openIndex_ >= 0;
}

bool FakeMidiOut::Send(std::uint32_t packed) {
    std::uint8_t bytes[3];
    std::lock_guard lock(mutex_);
    // Only messages that UnpackMidiMessage accepts (a nonzero byte count) are recorded; any other
    // message fails the send.
    if (openIndex_ < 0 || UnpackMidiMessage(packed, bytes) == 0) return false;
    sent_.push_back(packed);
    return true;
}

std::string FakeMidiOut::LastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

std::vector<std::uint32_t> FakeMidiOut::Sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

}  // namespace platform
