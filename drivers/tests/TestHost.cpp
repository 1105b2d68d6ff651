/*
 * Stands in for the host that loads the drivers: an audio callback that counts requests and
 * answers with a ramp, settings functions over a map, and a message list. All state lives in
 * file-scope globals. The counters in the record are atomic, since the test thread reads them
 * while a driver thread calls back. The ramp position and pattern index are plain, so ResetHost
 * must run before a driver starts calling back. The settings map and the messages each have their
 * own mutex, so they can be reached from any thread.
 */
#include "TestHost.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace drivertest {
namespace {

HostRecord record;
std::atomic<Answer> answer{Answer::Full};
// Only the driver's thread touches these between the resets.
float output[2 * MaxAudioBlockFrames];
long long nextFrame = 0;
int patternIndex = 0;
// In Pattern mode successive calls are capped by these entries in turn, so repeated requests for
// 256 frames get 100, then 1, then 256, and so on.
constexpr int pattern[] = {100, 1, 256, 37, 255, 128};

std::mutex settingsLock;
std::map<std::string, std::string> settings;

std::mutex messagesLock;
std::vector<std::string> messages;

void GetString(const char* key, char* buffer, int bufferSize) {
    std::lock_guard lock(settingsLock);
    const auto it = settings.find(key);
    // With no stored key or no room, the buffer is left as the driver filled it; a longer value is
    // cut to bufferSize - 1 characters, so 9 characters in a 5-byte buffer keep 4.
    if (it != settings.end() && bufferSize > 0) {
        const size_t n = std::min(it->second.size(), static_cast<size_t>(bufferSize - 1));
        std::memcpy(buffer, it->second.data(), n);
        buffer[n] = '\0';
    }
}

void WriteString(const char* key, const char* value) {
    std::lock_guard lock(settingsLock);
    settings[key] = value;
}

int GetInt(const char* key, int defaultValue) {
    std::lock_guard lock(settingsLock);
    const auto it = settings.find(key);
    return it == settings.end() ? defaultValue : std::stoi(it->second);
}

void WriteInt(const char* key, int value) {
    std::lock_guard lock(settingsLock);
    settings[key] = std::to_string(value);
}

}  // namespace

void ResetHost(Answer a) {
    record.calls = 0;
    record.badRequests = 0;
    record.callsAfterStop = 0;
    record.framesGiven = 0;
    record.stopped = false;
    record.hold = false;
    answer = a;
    nextFrame = 0;
    patternIndex = 0;
}

void SetAnswer(Answer a) { answer = a; }

HostRecord& Host() { return record; }

// Values run from 1 to 30000 and wrap, so frame 30000 gives 1 again; they are never 0, which lets
// the JACK recorder tell sound from silence.
float RampValue(long long frame) { return static_cast<float>(1 + frame % 30000); }

float* HostCallback(int* frames) {
    record.calls.fetch_add(1);
    if (record.stopped.load()) {
        record.callsAfterStop.fetch_add(1);
    }
    // A bad request is counted but still answered, clamped to 0..MaxAudioBlockFrames below.
    if (*frames < 1 || *frames > MaxAudioBlockFrames) {
        record.badRequests.fetch_add(1);
    }
    while (record.hold.load()) {
        record.holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    record.holding = false;
    int n = std::clamp(*frames, 0, MaxAudioBlockFrames);
    switch (answer.load()) {
        case Answer::Full:
            break;
        case Answer::Pattern:
            n = std::min(n, pattern[patternIndex]);
            patternIndex = (patternIndex + 1) % static_cast<int>(std::size(pattern));
            break;
        case Answer::Nothing:
            n = 0;
            break;
    }
    for (int i = 0; i < n; ++i) {
        const float v = RampValue(nextFrame++);
        output[2 * i] = v;
        output[2 * i + 1] = -v;
    }
    record.framesGiven.fetch_add(n);
    *frames = n;
    return output;
}

bool WaitForCalls(int calls, double seconds) {
    // The target counts from the calls seen now, so calls made before this wait do not count.
    const int target = record.calls.load() + calls;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (record.calls.load() < target) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void ResetSettings(const std::map<std::string, std::string>& values) {
    std::lock_guard lock(settingsLock);
    settings = values;
}

void SetSetting(const std::string& key, const std::string& value) {
    std::lock_guard lock(settingsLock);
    settings[key] = value;
}

void GiveSettings(CWaveOutputDriver& driver) {
    driver.GetProfileString = &GetString;
    driver.WriteProfileString = &WriteString;
    driver.GetProfileInt = &GetInt;
    driver.WriteProfileInt = &WriteInt;
}

void HostMessage(const char* text) {
    std::lock_guard lock(messagesLock);
    messages.emplace_back(text);
}

std::vector<std::string> HostMessages() {
    std::lock_guard lock(messagesLock);
    return messages;
}

void ClearHostMessages() {
    std::lock_guard lock(messagesLock);
    messages.clear();
}

}  // namespace drivertest
