/*
 * Moves the player's stereo output into a 16-bit stereo PCM wave file through a ring of frames
 * with one producer and one consumer. WriteBlock, on the driver's thread, converts each block and
 * appends it. A writer thread started by StartIfReady drains the ring into the file every
 * WriterPeriod, or sooner when Stop wakes it. Stop or Poll, on the user-interface thread, closes
 * the intake, joins the writer and finishes the file. Both ring indexes count frames from the
 * recording's start and only grow, so the fill is writeIndex minus readIndex and a slot is an
 * index masked by ringFrames - 1.
 */
#include "core/recorder/HardDiskRecorder.h"

#include "core/recorder/Pcm16.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The ring holds the file's bytes as they are: little-endian samples.
static_assert(std::endian::native == std::endian::little);

constexpr uint32_t FrameBytes = 4;
// How often the writer looks into the ring; the ring holds seconds.
constexpr std::chrono::milliseconds WriterPeriod{10};

// A negative rate becomes 0 so the unsigned fields hold no wrapped value; at 44100 Hz
// avgBytesPerSec comes out as 176400.
CWaveFormat StereoPcm16(int rate)
{
    CWaveFormat format;
    format.formatTag = WaveFormatPcm;
    format.channels = 2;
    format.samplesPerSec = static_cast<uint32_t>(std::max(rate, 0));
    format.avgBytesPerSec = format.samplesPerSec * FrameBytes;
    format.blockAlign = FrameBytes;
    format.bitsPerSample = 16;
    return format;
}

}  // namespace

std::string recordermsg::CreateFailedText(const std::string& path, int error)
{
    std::string text = std::string(CreateFailed) + "\n" + path;
    if (error != 0)
        text += std::string("\n") + std::strerror(error);
    return text;
}

// The ring is at least 256 frames and is rounded up to a power of two, so masking by ringFrames -
// 1 gives the slot: 1000 becomes 1024 and 100 becomes 256. It holds two int16 samples per frame.
CHardDiskRecorder::CHardDiskRecorder(uint32_t frames)
    : ringFrames(std::bit_ceil(std::max<uint32_t>(frames, 256))), ring(std::make_unique<int16_t[]>(2 * ringFrames))
{
}

CHardDiskRecorder::~CHardDiskRecorder() { Stop(); }

void CHardDiskRecorder::Tell(const std::string& text)
{
    if (tell)
        tell(text);
}

void CHardDiskRecorder::SetOutputFile(const std::string& path)
{
    Stop();
    outputFile = path;
}

bool CHardDiskRecorder::StartIfReady(int sampleRate)
{
    Poll();
    if (active || outputFile.empty())
        return active;
    if (WaveCreateFile(outputFile, StereoPcm16(sampleRate), file) != waveerr::Ok) {
        Tell(recordermsg::CreateFailedText(outputFile, file.createError));
        return false;
    }
    if (dataLimit != 0 && dataLimit < file.maxDataBytes)
        file.maxDataBytes = dataLimit - dataLimit % FrameBytes;
    if (WaveStartDataWrite(file) != waveerr::Ok) {
        WaveCloseWriteFile(file, 0);
        Tell(recordermsg::StartDataFailed);
        return false;
    }
    rate = sampleRate;
    // No block is being put in (the last recording's intake was closed and
    // waited for), and the writer has gone: the ring is ours.
    readIndex.store(0, std::memory_order_relaxed);
    writeIndex.store(0, std::memory_order_relaxed);
    overflowed.store(false, std::memory_order_relaxed);
    framesWritten.store(0, std::memory_order_relaxed);
    writerDone.store(false, std::memory_order_relaxed);
    writerEnd = WriterEnd::None;
    closeFailed = false;
    stopRequested = false;
    writer = std::thread([this] { WriterLoop(); });
    active = true;
    // Last: the driver's thread never sees a recording that is not ready.
    intake.store(true, std::memory_order_seq_cst);
    return true;
}

void CHardDiskRecorder::CloseIntake()
{
    // Both flags are seq_cst. WriteBlock stores inBlock and then reads intake, while this stores
    // intake and then reads inBlock, so at least one side sees the other's store. No block can
    // enter after this wait ends.
    intake.store(false, std::memory_order_seq_cst);
    // A block that saw the intake open is put in whole; it takes a moment.
    while (inBlock.load(std::memory_order_seq_cst))
        std::this_thread::yield();
}

void CHardDiskRecorder::Stop()
{
    if (!active)
        return;
    CloseIntake();
    {
        // Setting the flag under the mutex keeps the writer from missing the notify between
        // testing its predicate and starting to wait.
        std::lock_guard hold(wakeMutex);
        stopRequested = true;
    }
    wake.notify_one();
    writer.join();
    FinishRecording();
    automatic = false;
}

void CHardDiskRecorder::Poll()
{
    if (!active || !writerDone.load(std::memory_order_acquire))
        return;
    CloseIntake();
    writer.join();
    // A recording that ended by itself keeps the automatic option.
    FinishRecording();
}

void CHardDiskRecorder::FinishRecording()
{
    active = false;
    // The writer has already closed the file when it ended with a reason, so the file is closed
    // here only after a Stop, with the frame count the writer reached.
    if (file.IsOpen() && WaveCloseWriteFile(file, FramesWritten()) != waveerr::Ok)
        closeFailed = true;
    switch (writerEnd) {
    case WriterEnd::None:
        break;
    case WriterEnd::WriteFailed:
        Tell(recordermsg::WriteFailed);
        break;
    case WriterEnd::DiskFull:
        Tell(recordermsg::DiskFull);
        break;
    case WriterEnd::SizeLimit:
        Tell(recordermsg::SizeLimit);
        break;
    case WriterEnd::TooSlow:
        Tell(recordermsg::TooSlow);
        break;
    }
    if (closeFailed)
        Tell(recordermsg::CloseFailed);
}

void CHardDiskRecorder::WriterLoop()
{
    for (;;) {
        // Both are read before the ring: what was put in before them is
        // written in this round.
        const bool over = overflowed.load(std::memory_order_acquire);
        bool finishing;
        {
            std::lock_guard hold(wakeMutex);
            finishing = stopRequested;
        }
        if (!Drain())
            break;
        // An overflow seen before the drain ends the recording only after every frame accepted
        // before it has gone into the file.
        if (over) {
            writerEnd = WriterEnd::TooSlow;
            break;
        }
        if (finishing)
            break;
        std::unique_lock hold(wakeMutex);
        wake.wait_for(hold, WriterPeriod, [this] { return stopRequested; });
    }
    if (writerEnd != WriterEnd::None) {
        // Ends the recording here, so the file is whole at once.
        intake.store(false, std::memory_order_seq_cst);
        if (WaveCloseWriteFile(file, FramesWritten()) != waveerr::Ok)
            closeFailed = true;
    }
    // Released after writerEnd, closeFailed and the close, so Poll's acquire load sees all of them
    // before it joins.
    writerDone.store(true, std::memory_order_release);
}

// Writes from readIndex up to the writeIndex read at the start, in two pieces when that span wraps
// past the ring's end. With ringFrames 1024, readIndex 1000 and writeIndex 1100, 24 frames go from
// slot 1000, then 76 from slot 0.
bool CHardDiskRecorder::Drain()
{
    const uint64_t end = writeIndex.load(std::memory_order_acquire);
    uint64_t at = readIndex.load(std::memory_order_relaxed);
    while (at < end) {
        const uint64_t slot = at & (ringFrames - 1);
        const auto frames = static_cast<uint32_t>(std::min<uint64_t>(end - at, ringFrames - slot));
        const uint32_t bytes = frames * FrameBytes;
        uint32_t written = 0;
        const uint32_t error = WaveWriteFile(file, bytes, ring.get() + 2 * slot, written);
        // Only whole written frames are counted. readIndex still moves past the whole piece, and
        // the recording ends below in any case.
        framesWritten.fetch_add(written / FrameBytes, std::memory_order_relaxed);
        at += frames;
        readIndex.store(at, std::memory_order_release);
        if (error != waveerr::Ok) {
            writerEnd = WriterEnd::WriteFailed;
            return false;
        }
        if (file.diskFull || written != bytes) {
            // A short write without a full disk counts as the size limit when the file reached its
            // limit; any other short write is told as a full disk.
            writerEnd = file.diskFull || !file.limitReached ? WriterEnd::DiskFull : WriterEnd::SizeLimit;
            return false;
        }
    }
    return true;
}

void CHardDiskRecorder::WriteBlock(const float* stereo, int frames) noexcept
{
    inBlock.store(true, std::memory_order_seq_cst);
    if (frames > 0 && intake.load(std::memory_order_seq_cst) && !overflowed.load(std::memory_order_relaxed)) {
        const uint64_t at = writeIndex.load(std::memory_order_relaxed);
        // The fill is writeIndex minus readIndex: with ringFrames 256, at 300 and readIndex 100,
        // the fill is 200 and 56 frames are free.
        const uint64_t free = ringFrames - (at - readIndex.load(std::memory_order_acquire));
        // A block that does not fit whole is dropped, and so is every later one, so the file never
        // has a gap inside it.
        if (free < static_cast<uint64_t>(frames)) {
            // Nothing more goes in: the file keeps every frame up to here.
            overflowed.store(true, std::memory_order_release);
        } else {
            // Up to the ring's end, then on from its start.
            const uint64_t slot = at & (ringFrames - 1);
            const auto first = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(frames), ringFrames - slot));
            ConvertToPcm16(stereo, first, ring.get() + 2 * slot);
            ConvertToPcm16(stereo + 2 * first, frames - first, ring.get());
            // The release store comes after the samples, so the writer's acquire load of
            // writeIndex sees them already converted.
            writeIndex.store(at + static_cast<uint64_t>(frames), std::memory_order_release);
        }
    }
    inBlock.store(false, std::memory_order_release);
}

// The time comes from frames / rate, truncated at each unit: 2646000 frames at 44100 Hz is 60 s,
// shown as 0:01:00.000. A rate of 0 or less shows zero.
std::string RecordedTimeText(uint32_t frames, int rate)
{
    const double s = rate > 0 ? static_cast<double>(frames) / rate : 0.0;
    const double whole = std::floor(s);
    char text[48];
    std::snprintf(text, sizeof text, "%d:%02d:%02d.%03d", static_cast<int>(s / 3600),
                  static_cast<int>(s / 60) % 60, static_cast<int>(s) % 60, static_cast<int>((s - whole) * 1000));
    return text;
}

// The size is in units of 1048576 bytes with two decimals: 262144 frames are 1048576 bytes, shown
// as 1.00M.
std::string RecordedSizeText(uint32_t frames)
{
    const uint32_t bytes = frames * FrameBytes;
    char text[32];
    std::snprintf(text, sizeof text, "%.2fM", bytes / 1048576.0);
    return text;
}
