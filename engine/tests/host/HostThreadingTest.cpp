// The host callbacks from several threads: events queued by whichever
// machine a thread is calling, the song lock taken inside the player's
// render, and a player that never waits for a MIDI device.
#include "player/Playback.h"
#include "player/Player.h"
#include "player/PlayerSong.h"
#include "support/HostFixture.h"

#include <platform/MidiMessage.h>

#include <atomic>
#include <chrono>
#include <condition_variable>

using namespace hosttest;

namespace {

class HostThreadingTest : public HostFixture {};

struct FakePositions final : IDriverPositions {
    std::atomic<int> play{0};
    int WritePosition() override { return play.load() + 512; }
    int PlayPosition() override { return play.load(); }
};

TEST_F(HostThreadingTest, QueueEventGoesToTheMachineThisThreadIsCalling)
{
    FakePositions positions;
    timer.SetDriverPositions(&positions);
    host.SetDriverPositions(&positions);
    CHostMachine* edited = AddUser("Edited");
    CHostMachine* played = AddUser("Played");
    // A plug-in queues from its MIDI key, called on the MIDI input's thread.
    User(played).onMidiKey = [&](int note) {
        User(played).hostCallbacks->QueueEvent(static_cast<unsigned>(host.GetDriverPlayPos() + 100),
                                               static_cast<unsigned>(note));
    };

    SetCurrentMachine(edited);
    std::thread midiThread([&] {
        SetCurrentMachine(played);
        played->GetPlugin()->OnMidiKey(0, 60, 100);
    });
    midiThread.join();
    EXPECT_TRUE(host.QueueEvent(100, 1));  // this thread calls Edited
    EXPECT_EQ(timer.PendingCount(), 2);

    positions.play = 100;
    timer.EventTimerProc();
    EXPECT_EQ(User(played).events, std::vector<unsigned>{60});
    EXPECT_EQ(User(edited).events, std::vector<unsigned>{1});
    EXPECT_EQ(host.GetDriverWritePos(), 612);
}

// The song's side of the player.
struct SongForPlayer final : IPlayerSong {
    explicit SongForPlayer(CSong& song) : song(song) {}
    void Tick() override { song.Tick(); }
    bool OutputHeld() const override { return song.OutputHeld(); }
    void AcknowledgeHold() override { song.AcknowledgeHold(); }
    CSong& song;
};

TEST_F(HostThreadingTest, LockSongInsideRenderNestsInThePlayersLock)
{
    CPlayback& playback = song.GetPlayback();
    playback.timing.SetDriverSampleRate(44100);
    playback.timing.RequestTempo(-1, -1);
    playback.timing.TakeTempoRequest();
    playback.preview.Stop();
    CHostMachine* master = song.Machines().front();
    CHostMachine* generator = AddUser("Generator");
    ASSERT_TRUE(ConnectMachines(generator, master, 16384));

    std::atomic<int> renders{0};
    std::atomic<int> wavesSeen{0};
    User(generator).onRender = [&] {
        CHostCallbacks* callbacks = User(generator).hostCallbacks;
        callbacks->LockSong();
        if (callbacks->LookupWave(1))
            wavesSeen.fetch_add(1);
        callbacks->UnlockSong();
        renders.fetch_add(1);
    };

    SongForPlayer forPlayer(song);
    CPlayer player(song, forPlayer);
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        while (!stop.load()) {
            int n = 256;
            player.AudioCallback(&n);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // The editor side changes waves under the same lock meanwhile.
    for (int i = 0; i < 40; ++i) {
        EXPECT_TRUE(host.AllocWave(1, 64, "changing"));
        while (renders.load() < i)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    while (renders.load() < 100)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    // On a loaded machine every render so far may have come before the
    // first wave was there: two more begin after the last change.
    const int afterChanges = renders.load();
    while (renders.load() < afterChanges + 2)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    stop.store(true);
    driver.join();
    EXPECT_GT(wavesSeen.load(), 0);
    EXPECT_TRUE(notify.Messages().empty());  // no lock time-out anywhere
    ASSERT_TRUE(song.Lock());                // and nobody keeps it
    song.Unlock();
}

// A port whose sending blocks until the test lets it go.
class BlockingPort final : public platform::MidiOut {
public:
    std::vector<std::string> PortNames() override { return {"Blocking"}; }
    bool Open(unsigned) override { return true; }
    bool OpenByName(const std::string&) override { return true; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    bool Send(std::uint32_t) override
    {
        std::unique_lock hold(mutex);
        ++sends;
        entered.notify_all();
        released.wait(hold, [&] { return release; });
        return true;
    }
    std::string LastError() const override { return {}; }

    void WaitUntilSending()
    {
        std::unique_lock hold(mutex);
        entered.wait(hold, [&] { return sends > 0; });
    }
    void Release()
    {
        std::lock_guard hold(mutex);
        release = true;
        released.notify_all();
    }
    int Sends()
    {
        std::lock_guard hold(mutex);
        return sends;
    }

private:
    std::mutex mutex;
    std::condition_variable entered, released;
    int sends = 0;
    bool release = false;
};

TEST_F(HostThreadingTest, APlayerHoldingTheSongLockDropsAMessageForABusyDevice)
{
    auto owned = std::make_unique<BlockingPort>();
    BlockingPort* port = owned.get();
    midi.Replace(1, std::move(owned));
    const uint32_t noteOff = platform::PackMidiMessage(0x80, 60, 0);

    std::thread sender([&] { host.SendMidiShortMessage(1, noteOff); });  // no song lock: it waits
    port->WaitUntilSending();
    std::atomic<bool> playerDone{false};
    std::thread player([&] {
        ASSERT_TRUE(song.LockForPlayer());
        host.SendMidiShortMessage(1, noteOff);  // returns at once
        song.Unlock();
        playerDone = true;
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!playerDone && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(playerDone.load()) << "the player waited for the device";
    port->Release();
    player.join();
    sender.join();
    EXPECT_EQ(port->Sends(), playerDone ? 1 : 2);
    EXPECT_TRUE(notify.Messages().empty());
}

}  // namespace
