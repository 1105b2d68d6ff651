// A stand-in for the host: its audio callback records what the driver asks
// for and answers with a ramp; its settings functions keep a plain map.
#pragma once

#include <quom/WaveOutputDriver.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace drivertest {

enum class Answer {
    Full,     // as many frames as asked
    Pattern,  // fewer frames than asked, in a repeating pattern
    Nothing,  // 0 frames
};

struct HostRecord {
    std::atomic<int> calls{0};
    std::atomic<int> badRequests{0};  // asked for less than 1 or more than 256 frames
    std::atomic<int> callsAfterStop{0};
    std::atomic<long long> framesGiven{0};
    std::atomic<bool> stopped{false};  // set by the test once the driver must be quiet
    std::atomic<bool> hold{false};     // while set, the callback waits, as on a busy song lock
    std::atomic<bool> holding{false};  // the callback is waiting
};

// Forgets all calls and restarts the ramp.
void ResetHost(Answer answer);
void SetAnswer(Answer answer);
HostRecord& Host();
float* HostCallback(int* frames);

// Frame n of the ramp the callback plays, on the host's 16-bit scale; the
// right channel is the negated left.
float RampValue(long long frame);

// Waits until the driver has called back `calls` more times; false after
// `seconds` without them.
bool WaitForCalls(int calls, double seconds = 10.0);

void ResetSettings(const std::map<std::string, std::string>& values);
void SetSetting(const std::string& key, const std::string& value);
// Stores the settings functions into a new driver, as the host does.
void GiveSettings(CWaveOutputDriver& driver);

// The message function handed to every driver library that takes one, and
// what reached it.
void HostMessage(const char* text);
std::vector<std::string> HostMessages();
void ClearHostMessages();

}  // namespace drivertest
