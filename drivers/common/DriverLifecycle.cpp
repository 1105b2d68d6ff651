/*
 * Each operation runs under the control mutex and shuts any open device before deciding whether to
 * open again, so an Open never stacks on a running one. wanted_ keeps the intent across failed
 * opens, which lets Configure retry.
 */
#include "common/DriverLifecycle.h"

namespace quom::drivers {

void DriverLifecycle::Initialize(void*, AudioWorkCallback callback) {
    std::lock_guard lock(control_);
    Shut();
    callback_ = callback;
    closed_ = false;
    wanted_ = true;
    Open(callback_);
}

void DriverLifecycle::Close() {
    std::lock_guard lock(control_);
    Shut();
    // Closed fires once per Initialize; a repeated Close only shuts.
    if (!closed_) {
        Closed();
    }
    closed_ = true;
    wanted_ = false;
}

bool DriverLifecycle::Enable(bool enable) {
    std::lock_guard lock(control_);
    if (!enable) {
        wanted_ = false;
        Shut();
        return true;
    }
    if (closed_ || callback_ == nullptr) {
        return false;
    }
    wanted_ = true;
    if (Running()) {
        return true;
    }
    Shut();
    return Open(callback_);
}

void DriverLifecycle::Configure() {
    std::lock_guard lock(control_);
    Shut();
    if (wanted_) {
        Open(callback_);
    } else {
        TakeSettings();
    }
}

}  // namespace quom::drivers
