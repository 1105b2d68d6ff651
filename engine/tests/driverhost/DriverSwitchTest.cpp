// Switching drivers while they feed the player of a playing song, with the
// editor taking the song lock meanwhile: no wait on the lock may run out.
#include "support/FakeDrivers.h"

#include "graph/MachineConnection.h"
#include "graph/MachineType.h"
#include "graph/MasterMachine.h"
#include "hostmachine/HostMachine.h"
#include "player/Playback.h"
#include "player/Player.h"
#include "player/PlayerSong.h"
#include "song/Song.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using hosttest::MemorySettings;

// Counts Render calls across the player's thread and the test. Relaxed order is enough, as only
// the count is read.
std::atomic<int> renders{0};

struct CountingGenerator : CMachinePlugin {
    // Fills all n samples with a constant and reports that it made sound. Every call bumps the
    // counter that RendersMore watches.
    bool Render(float* buffer, int n, int) override
    {
        renders.fetch_add(1, std::memory_order_relaxed);
        for (int i = 0; i < n; ++i)
            buffer[i] = 1000.0f;
        return true;
    }
};

CMachinePlugin* NewCountingGenerator() { return new CountingGenerator; }

struct Types : CMachineTypeFinder {
    CMachineDesc desc{MachineKindGenerator, 12, 0, 0, 0, 0, 0, nullptr, 0, nullptr, "Count", "Count", "Tests",
                      nullptr};
    CMachineType generator{MachineKindGenerator, "Count", nullptr, &desc, &NewCountingGenerator};
    // Resolves only "Master" and "Count"; any other name gives nullptr.
    const CMachineType* FindMachineType(std::string_view name) const override
    {
        if (name == "Master")
            return &MasterMachineType();
        return name == "Count" ? &generator : nullptr;
    }
};

// The song's side of the player.
struct SongForPlayer : IPlayerSong {
    CSong& song;
    explicit SongForPlayer(CSong& s) : song(s) {}
    void Tick() override { song.Tick(); }
    bool OutputHeld() const override { return song.PlayerOutputHeld(); }
    void AcknowledgeHold() override {}
};

// The editor side, taking the song lock for a moment again and again.
class EditorThread {
public:
    // Holds the song lock for 500 µs, then lets it go for 300 µs, until the destructor sets done.
    // done is declared before thread, so it is set up before the thread first reads it.
    explicit EditorThread(CSong& song)
        : thread([this, &song] {
              while (!done) {
                  if (song.Lock()) {
                      std::this_thread::sleep_for(std::chrono::microseconds(500));
                      song.Unlock();
                  }
                  std::this_thread::sleep_for(std::chrono::microseconds(300));
              }
          })
    {
    }
    ~EditorThread()
    {
        // Stop first, then join: the thread must end before the std::thread member is destroyed.
        done = true;
        thread.join();
    }

private:
    std::atomic<bool> done{false};
    std::thread thread;
};

// The event timer and the host callbacks read the driver clock at any time.
class ClockReader {
public:
    // Reads both positions every 100 µs while switches replace the driver under it. reads counts
    // only nonzero pairs, which shows that a driver answered.
    explicit ClockReader(IDriverPositions& positions)
        : thread([this, &positions] {
              while (!done) {
                  const int play = positions.PlayPosition();
                  const int written = positions.WritePosition();
                  if (play != 0 || written != 0)
                      ++reads;
                  std::this_thread::sleep_for(std::chrono::microseconds(100));
              }
          })
    {
    }
    ~ClockReader()
    {
        done = true;
        thread.join();
    }
    std::atomic<int> reads{0};

private:
    std::atomic<bool> done{false};
    std::thread thread;
};

bool RendersMore()
{
    // True once more than 2 further renders are counted. It polls each millisecond for at most 10
    // s.
    const int start = renders.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (renders.load() > start + 2)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

int IndexOf(const CAudioDriverHost& host, const std::string& name)
{
    for (std::size_t i = 0; i < host.Drivers().size(); ++i)
        if (host.Drivers()[i].name == name)
            return static_cast<int>(i);
    // An unknown name records a failure and gives -1, which Switch refuses.
    ADD_FAILURE() << "no driver " << name;
    return -1;
}

class DriverSwitchWhilePlaying : public testing::Test {
protected:
    DriverSwitchWhilePlaying()
    {
        // A new document with one Count generator named g, wired to the song's first machine.
        song.OnNewDocument();
        CHostMachine* generator = song.NewMachine("Count", "g");
        EXPECT_NE(generator, nullptr);
        EXPECT_TRUE(ConnectMachines(generator, song.Machines().front(), ConnectionPanCentre));
    }

    // A host that lends the song's timing record and runs its player.
    std::unique_ptr<CAudioDriverHost> MakeHost()
    {
        // The host writes the driver's rate into the song's own timing record, which the switch
        // test reads back.
        auto host = std::make_unique<CAudioDriverHost>(*settings.settings, nullptr, nullptr,
                                                       AudioDriverHostServices{&notify, &song.GetPlayback().timing});
        host->SetPlayer(&player);
        return host;
    }

    // Members are made in this order: types before the song that looks types up, and the song's
    // adapter before the player that uses it. The host lives in each test body, so it is destroyed
    // before the player and the song.
    RecordingNotify notify;
    Types types;
    CSong song{&types};
    SongForPlayer forPlayer{song};
    CPlayer player{song, forPlayer};
    MemorySettings settings{"[Settings]\nAudioDriver=ALSA\n"
                            "[ALSA]\nDevice=quom_null\nSampleRate=48000\n"
                            "[Silent]\nSampleRate=22050\n"};
};

TEST_F(DriverSwitchWhilePlaying, TheSongPlaysOnThroughEverySwitch)
{
    std::unique_ptr<CAudioDriverHost> made = MakeHost();
    CAudioDriverHost& host = *made;
    ASSERT_EQ(host.InitAudioDrivers(QUOM_DRIVER_DIR), AudioDriverStart::Ready);
    song.Play();
    // The song must be rendering before the first switch.
    ASSERT_TRUE(RendersMore());
    const int alsa = IndexOf(host, "ALSA");
    const int silent = IndexOf(host, "Silent");
    {
        // Both threads run only within this block and are joined before the checks after it.
        EditorThread editor(song);
        ClockReader clock(host);
        for (int i = 0; i < 8; ++i) {
            // Even passes go to Silent and odd ones to ALSA, so the eighth switch ends on ALSA.
            const int to = i % 2 ? alsa : silent;
            ASSERT_TRUE(host.Switch(to, &song));
            EXPECT_EQ(host.CurrentIndex(), to);
            // Each switch passes the new driver's rate on: 48000 from the ALSA section, 22050 from
            // the Silent one.
            EXPECT_EQ(song.GetPlayback().timing.DriverSampleRate(), to == alsa ? 48000 : 22050);
            EXPECT_TRUE(song.IsPlaying());
            EXPECT_TRUE(RendersMore()) << "switch " << i;
        }
        EXPECT_GT(clock.reads.load(), 0);
    }
    // The last switch stored ALSA as the choice.
    EXPECT_EQ(settings.settings->GetString("Settings", "AudioDriver"), "ALSA");
    // The stream after the check is evaluated only when the check fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(notify.Texts().empty()) << notify.Texts().front();
}

TEST_F(DriverSwitchWhilePlaying, APausedSongStaysPausedWithItsMachinesRunning)
{
    std::unique_ptr<CAudioDriverHost> made = MakeHost();
    CAudioDriverHost& host = *made;
    ASSERT_EQ(host.InitAudioDrivers(QUOM_DRIVER_DIR), AudioDriverStart::Ready);
    song.Play();
    ASSERT_TRUE(RendersMore());
    // Stop(false) pauses the song without holding its output.
    song.Stop(false);
    // The position is kept to show that the sequence does not move after the switch.
    const int position = song.position.load();
    ASSERT_TRUE(host.Switch(IndexOf(host, "Silent"), &song));
    EXPECT_FALSE(song.IsPlaying());
    EXPECT_FALSE(song.OutputHeld());
    // The graph goes on through the new driver; the sequence does not.
    EXPECT_TRUE(RendersMore());
    EXPECT_EQ(song.position.load(), position);
    EXPECT_TRUE(notify.Texts().empty());
}

TEST_F(DriverSwitchWhilePlaying, ASongHeldUntilPlayStaysHeld)
{
    std::unique_ptr<CAudioDriverHost> made = MakeHost();
    CAudioDriverHost& host = *made;
    ASSERT_EQ(host.InitAudioDrivers(QUOM_DRIVER_DIR), AudioDriverStart::Ready);
    // Stop(true) holds the output; the song has not played in this test.
    song.Stop(true);
    ASSERT_TRUE(host.Switch(IndexOf(host, "Silent"), &song));
    EXPECT_FALSE(song.IsPlaying());
    EXPECT_TRUE(song.OutputHeld());
    // The new driver calls back; the held player answers with silence.
    const int written = host.WritePosition();
    const int rendered = renders.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits up to 10 s for the new driver's write position to move.
    while (host.WritePosition() == written && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_NE(host.WritePosition(), written);
    // The driver asked for audio, yet no machine rendered.
    EXPECT_EQ(renders.load(), rendered);
    // Play lets it go.
    song.Play();
    EXPECT_TRUE(RendersMore());
    EXPECT_TRUE(notify.Texts().empty());
}

}  // namespace
