// The hard disk recorder without a window: what the player hands over goes
// into the file frame by frame, the automatic option, the display texts,
// and every way a recording can end early leaving a valid file.
#include "RecorderTestSupport.h"
#include "SessionTestSupport.h"

#include "core/recorder/HardDiskRecorder.h"
#include "core/recorder/Pcm16.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <limits>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace recordertest;

namespace {

TEST(Recorder, ConvertsSamplesAsTheDriversDo)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float sample;
        int16_t pcm;
    } cases[] = {
        {0.5f, 0},       {1.5f, 2},        {-2.5f, -2},      {2.4f, 2},        {-0.6f, -1},
        {40000.0f, 32767}, {-40000.0f, -32768}, {32767.5f, 32767}, {-32768.5f, -32768}, {32766.5f, 32766},
        {1e10f, 32767},  {-1e10f, -32768}, {inf, 32767},     {-inf, -32768},   {nan, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToPcm16(c.sample), c.pcm) << c.sample;
    // Left first, then right, in each frame.
    const float stereo[] = {1.0f, -1.0f, 100.25f, 40000.0f};
    int16_t pcm[4];
    ConvertToPcm16(stereo, 2, pcm);
    EXPECT_EQ(std::vector<int16_t>(pcm, pcm + 4), (std::vector<int16_t>{1, -1, 100, 32767}));
}

TEST(Recorder, DisplayTexts)
{
    struct Case {
        uint32_t frames;
        int rate;
        const char* time;
        const char* size;
    } cases[] = {
        {0, 44100, "0:00:00.000", "0.00M"},
        {44100, 44100, "0:00:01.000", "0.17M"},
        {22050, 44100, "0:00:00.500", "0.08M"},
        {44100u * 3725u, 44100, "1:02:05.000", "626.65M"},
        {262144, 48000, "0:00:05.461", "1.00M"},
        // The byte count is taken as a u32, as the file's sizes are.
        {1073741824u, 44100, "6:45:47.887", "0.00M"},
        {1000, 0, "0:00:00.000", "0.00M"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecordedTimeText(c.frames, c.rate), c.time) << c.frames;
        EXPECT_EQ(RecordedSizeText(c.frames), c.size) << c.frames;
    }
}

// The player's blocks while recording are the file's frames, in order;
// those before and after are not.
TEST(Recorder, RecordsWhatThePlayerReturns)
{
    SessionFixture f;
    TempFolder folder;
    CHostMachine* noise = f.Add("Test Noise", "Noise");
    ASSERT_TRUE(f.session->Machines().Connect(noise, f.Master(), 16384));
    CHardDiskRecorder& recorder = f.session->Recorder();
    recorder.SetOutputFile(folder / "take.wav");

    PlayerBlocks played;
    played.Render(f, 300);  // before: not recorded
    played.frames.clear();
    ASSERT_TRUE(recorder.StartIfReady(44100));
    EXPECT_TRUE(recorder.Recording());
    for (int n : {256, 100, 1, 256, 37, 256})
        played.Render(f, n);
    recorder.Stop();
    played.Render(f, 200);  // after: not recorded either
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(recorder.FramesWritten(), 906u);

    const WaveFileContents file = ReadWave(folder / "take.wav");
    ASSERT_TRUE(file.valid);
    EXPECT_EQ(file.rate, 44100u);
    EXPECT_EQ(file.channels, 2);
    EXPECT_EQ(file.bits, 16);
    EXPECT_EQ(file.factFrames, 906u);
    ASSERT_EQ(file.samples.size(), 2 * 906u);
    EXPECT_EQ(file.samples, ToPcm(std::vector<float>(played.frames.begin(), played.frames.begin() + 2 * 906)));
    EXPECT_TRUE(f.messages.texts.empty());
}

TEST(Recorder, RecIsReadyOnlyWithAFileAndStopEndsTheAutomaticOption)
{
    TempFolder folder;
    Told told;
    CHardDiskRecorder recorder;
    told.Listen(recorder);
    recorder.SetAutomatic(true);
    EXPECT_FALSE(recorder.StartIfReady(44100));  // no file chosen
    recorder.Stop();
    EXPECT_TRUE(recorder.Automatic());  // a Stop without a recording changes nothing

    recorder.SetOutputFile(folder / "a.wav");
    ASSERT_TRUE(recorder.StartIfReady(48000));
    EXPECT_TRUE(recorder.StartIfReady(48000));  // already recording
    FeedCounting(recorder, 0, 512);
    // A new file closes the running recording first.
    recorder.SetOutputFile(folder / "b.wav");
    EXPECT_FALSE(recorder.Recording());
    EXPECT_FALSE(recorder.Automatic());
    EXPECT_EQ(ReadWave(folder / "a.wav").samples.size(), 1024u);
    EXPECT_EQ(ReadWave(folder / "a.wav").rate, 48000u);
    EXPECT_TRUE(told.texts.empty());

    // The file is made anew at each start.
    ASSERT_TRUE(recorder.StartIfReady(22050));
    FeedCounting(recorder, 0, 10);
    recorder.Stop();
    ASSERT_TRUE(recorder.StartIfReady(22050));
    FeedCounting(recorder, 0, 3);
    recorder.Stop();
    EXPECT_EQ(ReadWave(folder / "b.wav").factFrames, 3u);
}

TEST(Recorder, FilesThatCannotBeMadeAreToldAndNothingRecords)
{
    TempFolder folder;
    // The message names the file and the system's reason.
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {folder / "missing/take.wav", "No such file or directory"},
        {"/dev/full", "No space left on device"},
    };
    for (const auto& c : cases) {
        Told told;
        CHardDiskRecorder recorder;
        told.Listen(recorder);
        recorder.SetOutputFile(c.path);
        EXPECT_FALSE(recorder.StartIfReady(44100)) << c.path;
        EXPECT_FALSE(recorder.Recording()) << c.path;
        EXPECT_EQ(told.texts, std::vector<std::string>{"WaveCreateFile() failed\n" + c.path + "\n" + c.reason});
        FeedCounting(recorder, 0, 256);  // nothing is taken
    }
}

// The format's size limit (lowered here) ends the recording by itself with
// a valid file of whole frames; the automatic option stays.
TEST(Recorder, TheSizeLimitStopsTheRecordingWithAValidFile)
{
    TempFolder folder;
    Told told;
    CHardDiskRecorder recorder;
    told.Listen(recorder);
    recorder.SetOutputFile(folder / "full.wav");
    recorder.SetAutomatic(true);
    recorder.SetDataLimit(4002);
    ASSERT_TRUE(recorder.StartIfReady(44100));
    FeedCounting(recorder, 0, 2000);
    ASSERT_TRUE(WaitUntil([&] {
        recorder.Poll();
        return !recorder.Recording();
    }));
    EXPECT_EQ(told.texts, std::vector<std::string>{recordermsg::SizeLimit});
    EXPECT_TRUE(recorder.Automatic());
    const WaveFileContents file = ReadWave(folder / "full.wav");
    ASSERT_TRUE(file.valid);
    EXPECT_EQ(file.factFrames, 1000u);
    EXPECT_EQ(file.samples, CountingSamples(0, 1000));
}

// A ring too small for what comes before the writer looks: the recording
// ends, and the file holds every frame up to the block that did not fit.
TEST(Recorder, ADiskThatCannotKeepUpEndsTheRecording)
{
    TempFolder folder;
    Told told;
    CHardDiskRecorder recorder(1024);
    told.Listen(recorder);
    recorder.SetOutputFile(folder / "slow.wav");
    ASSERT_TRUE(recorder.StartIfReady(44100));
    FeedCounting(recorder, 0, 256 * 1000, 256);
    ASSERT_TRUE(WaitUntil([&] {
        recorder.Poll();
        return !recorder.Recording();
    }));
    EXPECT_EQ(told.texts, std::vector<std::string>{recordermsg::TooSlow});
    const WaveFileContents file = ReadWave(folder / "slow.wav");
    ASSERT_TRUE(file.valid);
    ASSERT_GE(file.factFrames, 1024u);
    EXPECT_EQ(file.factFrames % 256, 0u);
    EXPECT_EQ(file.samples, CountingSamples(0, file.factFrames));
}

// Blocks that run over the ring's end go on at its start: the file holds
// every frame in order. Each block waits for the writer, so none is refused.
TEST(Recorder, BlocksAcrossTheRingsEndKeepTheirFrames)
{
    TempFolder folder;
    Told told;
    CHardDiskRecorder recorder(256);
    told.Listen(recorder);
    recorder.SetOutputFile(folder / "wrap.wav");
    ASSERT_TRUE(recorder.StartIfReady(44100));
    for (uint64_t first = 0; first < 1000; first += 100) {
        FeedCounting(recorder, first, 100, 100);
        ASSERT_TRUE(WaitUntil([&] { return recorder.FramesWritten() == first + 100; }));
    }
    recorder.Stop();
    EXPECT_TRUE(told.texts.empty());
    const WaveFileContents file = ReadWave(folder / "wrap.wav");
    ASSERT_TRUE(file.valid);
    EXPECT_EQ(file.factFrames, 1000u);
    EXPECT_EQ(file.samples, CountingSamples(0, 1000));
}

// In a child process under a file-size limit: the disk-full message, a
// valid file of whole frames, and no crash.
TEST(Recorder, AFullDiskStopsTheRecordingWithTheMessage)
{
    TempFolder folder;
    const std::string path = folder / "limited.wav";
    constexpr rlim_t Limit = 100003;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{Limit, Limit};
        setrlimit(RLIMIT_FSIZE, &limit);
        Told told;
        CHardDiskRecorder recorder;
        told.Listen(recorder);
        recorder.SetOutputFile(path);
        recorder.SetAutomatic(true);
        if (!recorder.StartIfReady(44100))
            _exit(2);
        FeedCounting(recorder, 0, 256 * 200);
        if (!WaitUntil([&] {
                recorder.Poll();
                return !recorder.Recording();
            }))
            _exit(3);
        const bool told_right = told.texts == std::vector<std::string>{recordermsg::DiskFull};
        _exit(told_right && recorder.Automatic() ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const WaveFileContents file = ReadWave(path);
    ASSERT_TRUE(file.valid);
    EXPECT_EQ(file.factFrames, (Limit - 56) / 4);
    EXPECT_EQ(file.samples, CountingSamples(0, file.factFrames));
}

// Shutting the session down closes a running recording first.
TEST(Recorder, TheSessionClosesTheRecordingAtShutDown)
{
    TempFolder folder;
    {
        SessionFixture f;
        f.session->Recorder().SetOutputFile(folder / "end.wav");
        ASSERT_TRUE(f.session->Recorder().StartIfReady(44100));
        f.Render(256);
        f.session->Shutdown();
        EXPECT_FALSE(f.session->Recorder().Recording());
    }
    EXPECT_EQ(ReadWave(folder / "end.wav").factFrames, 256u);
}

}  // namespace
