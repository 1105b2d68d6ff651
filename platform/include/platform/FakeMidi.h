// MIDI ports for tests: a fixed list of port names, failures on request,
// incoming messages delivered by the test, sent messages recorded.
#pragma once

#include <platform/MidiDevices.h>

#include <mutex>

namespace platform {

class FakeMidiIn : public MidiIn {
public:
    explicit FakeMidiIn(std::vector<std::string> ports = {"Fake MIDI In"}) : ports_(std::move(ports)) {}

    std::vector<std::string> PortNames() override { return ports_; }
    bool Open(unsigned index, Callback callback) override;
    bool OpenByName(const std::string& name, Callback callback) override;
    void Close() override;
    bool IsOpen() const override;
    std::string LastError() const override { return lastError_; }

    // Calls the callback as the MIDI thread would; false when no port is open.
    bool Deliver(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

    std::vector<std::string> ports_;
    bool failOpen_ = false;
    int openIndex_ = -1;
    int opens_ = 0;

private:
    mutable std::recursive_mutex mutex_;  // Close waits for a delivery in progress
    Callback callback_;
    std::string lastError_;
};

class FakeMidiOut : public MidiOut {
public:
    explicit FakeMidiOut(std::vector<std::string> ports = {"Fake MIDI Out"}) : ports_(std::move(ports)) {}

    std::vector<std::string> PortNames() override { return ports_; }
    bool Open(unsigned index) override;
    bool OpenByName(const std::string& name) override;
    void Close() override;
    bool IsOpen() const override;
    bool Send(std::uint32_t packed) override;
    std::string LastError() const override;

    std::vector<std::uint32_t> Sent() const;

    std::vector<std::string> ports_;
    bool failOpen_ = false;
    bool failClose_ = false;  // Close leaves the port open
    int openIndex_ = -1;

private:
    mutable std::mutex mutex_;
    std::vector<std::uint32_t> sent_;
    std::string lastError_;
};

}  // namespace platform
