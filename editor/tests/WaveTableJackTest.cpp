// The wave table's Play as a user on JACK hears it: the JACK driver chosen
// in the preferences, the song stopped by File New (which held the player
// silent), and a client of the test's own listening to the studio's port.
#include "JackTestSupport.h"
#include "PreferencesTestSupport.h"
#include "core/WaveTestFiles.h"

#include "core/edits/WaveEdits.h"
#include "core/session/SongSession.h"
#include "ui/CommandIds.h"
#include "ui/MainFrame.h"
#include "ui/SongFrame.h"
#include "ui/prefs/PrefAudioPage.h"
#include "ui/prefs/PreferencesDialog.h"
#include "ui/wavetable/WaveTableView.h"

#include <driverhost/AudioDriverHost.h>
#include <song/Song.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>

namespace {

// A JACK client with one input that keeps the loudest sample it heard.
class JackEar {
public:
    JackEar() : name(jacktest::OwnName("quom-ear"))
    {
        client = jacktest::OpenWithin(name, static_cast<jack_options_t>(JackNoStartServer | JackUseExactName));
        if (!client)
            return;
        heard->port = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client, &JackEar::Process, heard.get());
        jack_activate(client);
    }
    // libjack may never return from the close: what the callback writes
    // then stays with the closing thread.
    ~JackEar() { jacktest::CloseWithin(client, heard); }
    JackEar(const JackEar&) = delete;
    JackEar& operator=(const JackEar&) = delete;

    bool Listen(const std::string& port)
    {
        const std::string in = name + ":in";
        return client && heard->port && jack_connect(client, port.c_str(), in.c_str()) == 0 &&
               jacktest::WaitForConnection(client, port, in);
    }
    float Loudest() const { return heard->loudest.load(std::memory_order_relaxed); }

private:
    struct Heard {
        jack_port_t* port = nullptr;
        std::atomic<float> loudest{0.0f};
    };
    // The server's thread.
    static int Process(jack_nframes_t frames, void* arg)
    {
        auto* heard = static_cast<Heard*>(arg);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(heard->port, frames));
        float peak = heard->loudest.load(std::memory_order_relaxed);
        for (jack_nframes_t i = 0; i < frames; ++i)
            peak = std::max(peak, std::fabs(in[i]));
        heard->loudest.store(peak, std::memory_order_relaxed);
        return 0;
    }

    std::string name;
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
    jack_client_t* client = nullptr;
};

TEST_F(PreferencesTest, OnJackTheWaveTablesPlayIsHeardWhileTheSongIsStopped)
{
    if (!NeedJack())
        GTEST_SKIP() << "no JACK server answers";
    if (!HaveTool("sox"))
        GTEST_SKIP() << MissingToolText("sox");
    CWaveTestFolder waves;
    const std::string sine = waves.Sine("Sine.wav", 2.0, 22050);
    ASSERT_FALSE(sine.empty());
    CPreferences* dialog = Open();
    ASSERT_TRUE(dialog);
    ChooseWithKeys(dialog->AudioPage()->DriverList(), DriverIndex("JACK"));
    ASSERT_TRUE(PressOk(dialog));
    ASSERT_EQ(Session().Drivers()->CurrentIndex(), DriverIndex("JACK"));
    JackEar ear;
    ASSERT_TRUE(ear.Listen("quom-prefs-" + Pid() + ":out_left"));

    s.studio.prompts.saveAnswers = {SaveAnswer::No};
    App().OnFileNew();
    ASSERT_TRUE(Session().Waves().LoadWave(0, sine, "sine"));
    App().Commands().Execute(cmd::ViewWaveTable);
    auto* view = dynamic_cast<CWaveTableView*>(App().MainFrame()->Window(SongWindow::WaveTable)->widget());
    ASSERT_TRUE(view);
    view->SlotList()->setCurrentRow(0);
    // Half the full scale in the file; the stopped song itself is silent.
    EXPECT_LT(ear.Loudest(), 0.01f);
    QTest::mouseClick(view->Button(WaveButton::Play), Qt::LeftButton);
    EXPECT_TRUE(WaitForJack([&] { return ear.Loudest() > 0.25f; })) << "loudest " << ear.Loudest();
    QTest::mouseClick(view->Button(WaveButton::Stop), Qt::LeftButton);
    EXPECT_FALSE(Session().Song().IsPlaying());
    EXPECT_TRUE(NoLockTimeout());
}

}  // namespace
