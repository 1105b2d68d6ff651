// A ring of stereo float frames between one producer and one consumer
// thread. Push and Pop never wait, lock or allocate, so the consumer may be
// a real-time callback.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

namespace quom::drivers {

class FrameRing {
public:
    // Not real-time: allocates. Call while neither side runs.
    void Reset(uint32_t capacityFrames) {
        uint32_t capacity = 1;
        while (capacity < capacityFrames) {
            capacity <<= 1;
        }
        storage_ = std::make_unique<float[]>(2 * static_cast<size_t>(capacity));
        mask_ = capacity - 1;
        head_.store(0, std::memory_order_relaxed);
        tail_.store(0, std::memory_order_relaxed);
    }

    uint32_t Capacity() const { return storage_ ? mask_ + 1 : 0; }

    // Frames waiting for the consumer; either side may ask.
    uint32_t Size() const {
        return tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_acquire);
    }

    // Producer side: copies up to `frames` interleaved frames in, returns how many.
    uint32_t Push(const float* interleaved, uint32_t frames) {
        const uint32_t tail = tail_.load(std::memory_order_relaxed);
        const uint32_t head = head_.load(std::memory_order_acquire);
        const uint32_t count = std::min(frames, Capacity() - (tail - head));
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t slot = (tail + i) & mask_;
            storage_[2 * slot] = interleaved[2 * i];
            storage_[2 * slot + 1] = interleaved[2 * i + 1];
        }
        tail_.store(tail + count, std::memory_order_release);
        return count;
    }

    // Consumer side: moves up to `frames` frames out into two channels,
    // multiplied by `gain`, and returns how many.
    uint32_t Pop(float* left, float* right, uint32_t frames, float gain) {
        const uint32_t head = head_.load(std::memory_order_relaxed);
        const uint32_t tail = tail_.load(std::memory_order_acquire);
        const uint32_t count = std::min(frames, tail - head);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t slot = (head + i) & mask_;
            left[i] = storage_[2 * slot] * gain;
            right[i] = storage_[2 * slot + 1] * gain;
        }
        head_.store(head + count, std::memory_order_release);
        return count;
    }

private:
    std::unique_ptr<float[]> storage_;
    uint32_t mask_ = 0;
    // Free-running frame indexes; their difference is the fill.
    std::atomic<uint32_t> head_{0};
    std::atomic<uint32_t> tail_{0};
};

}  // namespace quom::drivers
