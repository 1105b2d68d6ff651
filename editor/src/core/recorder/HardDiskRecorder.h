// The hard disk recorder: the program's stereo output, exactly as the
// player hands it to the audio driver, into a RIFF WAVE file of 16-bit
// stereo PCM at the driver's rate.
//
// Three threads take part. The driver's thread converts each block and
// puts it into a preallocated lock-free ring (it never locks, allocates,
// waits or touches the file). A writer thread of the recording moves the
// ring into the file. The user-interface thread starts and stops; a stop
// closes the intake, waits for a block being put in, lets the writer write
// everything the ring holds and closes the file.
//
// When the writer cannot go on (a write error, a full disk, the format's
// 4 GiB limit, or a disk too slow for the ring) it stops taking blocks and
// closes the file with every frame written until then, whole frames only;
// the next Poll tells why. The file is valid after every stop.
//
// The state (file name, the automatic option, what was recorded) lives for
// the whole run, whatever the window does. Every method runs on the
// user-interface thread unless it says otherwise; messages are told there,
// after the recorder's own locks are released.
#pragma once

#include <player/Player.h>
#include <wavefile/WaveWriter.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace recordermsg {
inline constexpr const char* CreateFailed = "WaveCreateFile() failed";
inline constexpr const char* StartDataFailed = "WaveStartDataWrite() failed";
inline constexpr const char* WriteFailed = "WaveWriteFile() failed - streaming aborted";
inline constexpr const char* DiskFull = "byteswritten != numbytes.. disk full? Streaming aborted.";
inline constexpr const char* CloseFailed = "WaveCloseWriteFile() failed";
inline constexpr const char* SizeLimit =
    "The recording reached the largest size a wave file can hold (4 GB). Streaming stopped.";
inline constexpr const char* TooSlow = "The disk could not keep up with the recording. Streaming aborted.";
// CreateFailed, then the file on the next line and the system's reason
// (errno) on the one after it, when there is one.
std::string CreateFailedText(const std::string& path, int error);
}  // namespace recordermsg

class CHardDiskRecorder final : public IPlayerBlockSink {
public:
    // About 12 seconds at 44100 Hz that the disk may fall behind.
    static constexpr uint32_t RingFrames = 1u << 19;

    // ringFrames: a power of two (tests make it small).
    explicit CHardDiskRecorder(uint32_t ringFrames = RingFrames);
    CHardDiskRecorder(const CHardDiskRecorder&) = delete;
    CHardDiskRecorder& operator=(const CHardDiskRecorder&) = delete;
    // Closes a running recording (told as by Stop).
    ~CHardDiskRecorder();

    // Where messages for the user go; none: they are dropped.
    std::function<void(const std::string& text)> tell;

    const std::string& OutputFile() const { return outputFile; }
    // Stops a running recording first.
    void SetOutputFile(const std::string& path);
    bool Automatic() const { return automatic; }
    void SetAutomatic(bool on) { automatic = on; }

    // A recording is open (a writer that stopped by itself is noticed by Poll).
    bool Recording() const { return active; }
    // Rec: starts unless recording or without a file; the format takes rate.
    // True when a recording runs afterwards.
    bool StartIfReady(int rate);
    // Stop: closes a running recording, then turns the automatic option off;
    // nothing when not recording.
    void Stop();
    // The timer: a writer that stopped by itself is taken in and its reason
    // told.
    void Poll();

    // Any thread: frames in the file, or on their way into it, since the
    // recording started (kept after it ends).
    uint32_t FramesWritten() const { return framesWritten.load(std::memory_order_relaxed); }
    // The rate of the last recording started.
    int SampleRate() const { return rate; }

    // The driver's thread, after each block the player returns.
    void WriteBlock(const float* stereo, int frames) noexcept override;

    // The largest data chunk of the next recordings, in bytes; the format's
    // own limit when 0 (tests lower it).
    void SetDataLimit(uint32_t bytes) { dataLimit = bytes; }

private:
    enum class WriterEnd { None, WriteFailed, DiskFull, SizeLimit, TooSlow };

    void WriterLoop();
    // Writer: everything the ring holds now; false when the file took no more.
    bool Drain();
    void CloseIntake();
    // After the writer has gone: closes the file if it is still open and
    // tells why the recording ended.
    void FinishRecording();
    void Tell(const std::string& text);

    std::string outputFile;
    bool automatic = false;
    bool active = false;
    int rate = 0;
    uint32_t dataLimit = 0;

    // The ring: the driver's thread writes, the writer reads.
    const uint64_t ringFrames;
    std::unique_ptr<int16_t[]> ring;
    std::atomic<uint64_t> writeIndex{0};
    std::atomic<uint64_t> readIndex{0};
    std::atomic<bool> intake{false};
    std::atomic<bool> inBlock{false};
    std::atomic<bool> overflowed{false};

    // The writer's file and its end; the user-interface thread touches the
    // file only before the writer starts and after it was joined.
    CWaveWriteFile file;
    std::thread writer;
    std::mutex wakeMutex;
    std::condition_variable wake;
    bool stopRequested = false;  // under wakeMutex
    std::atomic<bool> writerDone{false};
    // Written by the writer before writerDone, read after it was joined.
    WriterEnd writerEnd = WriterEnd::None;
    bool closeFailed = false;
    std::atomic<uint32_t> framesWritten{0};
};

// The window's display: "h:mm:ss.mmm" and "x.xxM".
std::string RecordedTimeText(uint32_t frames, int rate);
std::string RecordedSizeText(uint32_t frames);
