// The life cycle every driver shares: Initialize, Close, Enable and
// Configure over one control mutex and the flags they keep. A driver says
// how its device opens, shuts and whether it still works; this class says
// when each happens.
#pragma once

#include <quom/WaveOutputDriver.h>

#include <mutex>

namespace quom::drivers {

class DriverLifecycle : public CWaveOutputDriver {
public:
    // Opens the device and starts calling back.
    void Initialize(void* mainWindow, AudioWorkCallback callback) final;
    // Stops calling back and releases the device; the driver can't be
    // enabled again until the next Initialize.
    void Close() final;
    // false releases the device, true takes it back (opening it anew when
    // it failed or stopped); true = done.
    bool Enable(bool enable) final;
    // Takes the settings anew; a device that is wanted is reopened with
    // them, so that one that failed to open gets another chance.
    void Configure() final;

protected:
    // A driver's destructor calls Close(): the hooks below are its own and
    // are gone once this class's destructor runs.
    ~DriverLifecycle() override = default;

    // The hooks run under the control mutex, on the thread that called the
    // operation above.
    // Reads the settings, opens the device and starts the thread that
    // calls back; false, after telling the user why, when it cannot.
    virtual bool Open(AudioWorkCallback callback) = 0;
    // Stops that thread and releases the device; nothing when not open.
    virtual void Shut() = 0;
    // Open and still working.
    virtual bool Running() const = 0;
    // Configure while the device is not wanted: takes the settings (the
    // rate may change) without opening anything.
    virtual void TakeSettings() {}
    // The first Close after Initialize (or ever), after Shut.
    virtual void Closed() {}

private:
    std::mutex control_;
    AudioWorkCallback callback_ = nullptr;
    bool closed_ = false;
    bool wanted_ = false;  // initialised and not disabled, whether or not the device opened
};

}  // namespace quom::drivers
