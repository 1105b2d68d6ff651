// Switches the run's listing on or off for a while and gives the caller's
// state back when it goes away.
#pragma once

#include "core/RunLog.h"

namespace m2quom {

class LogSwitch {
public:
    explicit LogSwitch(RunLog& log) : log_(log), on_(log.on) {}
    ~LogSwitch() { log_.on = on_; }
    LogSwitch(const LogSwitch&) = delete;
    LogSwitch& operator=(const LogSwitch&) = delete;
    void set(bool on) { log_.on = on ? 1 : 0; }

private:
    RunLog& log_;
    int on_;
};

} // namespace m2quom
