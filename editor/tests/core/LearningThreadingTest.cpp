// Learning a controller while the MIDI thread delivers: the Add Controller
// dialog starts and stops learning as it opens and closes, and hears the
// controllers only through the change stream on its own thread. Run under
// ThreadSanitizer.
#include "SessionTestSupport.h"

#include <midi/MidiInput.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(LearningThreading, DialogsOpeningAndClosingWhileControllersArrive)
{
    SessionFixture f;
    platform::FakeMidiIn* fake = f.OpenFakeMidiInput();
    ASSERT_TRUE(fake);
    CMidiInput& midi = *f.session->MidiInput();
    f.session->StopLearningControllers();

    std::atomic<bool> stop{false};
    std::thread knob([&] {
        for (int i = 0; !stop.load(); ++i) {
            fake->Deliver(0xB5, 33, static_cast<uint8_t>(i & 0x7F));
            std::this_thread::yield();
        }
    });
    int heard = 0;
    bool wrong = false;
    int listener = f.session->Changes().Subscribe([&](const SongChange& c) {
        if (c.kind != ChangeKind::MidiController)
            return;
        ++heard;
        wrong |= c.a != 33 || c.b != 5 || c.c < 0 || c.c > 127;
    });
    for (int open = 0; open < 1000; ++open) {
        f.session->StartLearningControllers();
        std::this_thread::yield();
        f.session->Changes().Drain();
        f.session->StopLearningControllers();
        f.session->Changes().Drain();
    }
    // While learning, a controller handed out is heard once drained.
    int before = heard;
    f.session->StartLearningControllers();
    ASSERT_TRUE(fake->Deliver(0xB5, 33, 1));
    ASSERT_TRUE(midi.WaitUntilHandled(std::chrono::seconds(10)));
    f.session->Changes().Drain();
    EXPECT_GT(heard, before);
    // Once learning has stopped and what was posted is drained, nothing
    // more is heard.
    f.session->StopLearningControllers();
    ASSERT_TRUE(midi.WaitUntilHandled(std::chrono::seconds(10)));
    f.session->Changes().Drain();
    int afterStop = heard;
    stop.store(true);
    knob.join();
    ASSERT_TRUE(midi.WaitUntilHandled(std::chrono::seconds(10)));
    f.session->Changes().Drain();
    EXPECT_EQ(heard, afterStop);
    EXPECT_FALSE(wrong);
    f.session->Changes().Unsubscribe(listener);
}

}  // namespace
