/*
 * Helpers for dialog tests. DialogStudio starts a TestStudio on the test program folder with a
 * fake MIDI input and, when destroyed, closes its main frame with No answers queued. DragSlider
 * moves a slider's handle with real mouse events. The wait functions poll a condition, with
 * deferred deletions sent on each check, until it holds or 10 or 30 seconds pass.
 */
#include "DialogTestSupport.h"

#include "core/edits/MachineEdits.h"
#include "core/session/SongSession.h"
#include "ui/MainFrame.h"

#include <hostmachine/HostMachine.h>
#include <registry/MachineTypeRegistry.h>
#include <song/Song.h>

#include <platform/FakeMidi.h>

#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include "JackTestSupport.h"

// A fake MIDI input: only the test that learns over JACK opens a JACK client.
DialogStudio::DialogStudio(std::string settingsText)
    : studio(std::move(settingsText), EDITOR_TEST_PROGRAM, std::make_unique<platform::FakeMidiIn>())
{
    // The start result is kept rather than asserted, so tests check started and the destructor
    // knows whether there is a frame to close.
    started = studio.Start();
}

DialogStudio::~DialogStudio()
{
    // Two No answers are queued so that a close asking more than once still finds an answer.
    studio.prompts.saveAnswers = {SaveAnswer::No, SaveAnswer::No};
    if (started && studio.app->MainFrame())
        studio.app->MainFrame()->close();
}

CSongSession& DialogStudio::Session() { return studio.app->Session(); }

CHostMachine* DialogStudio::Master() { return Session().Song().Machines().front(); }

CHostMachine* DialogStudio::Add(const std::string& typeName, const std::string& name)
{
    const CMachineType* type = Session().MachineTypes().FindMachineType(typeName);
    // Returns null when the registry has no such type; the new machine is placed at 0, 0.
    return type ? Session().Machines().AddMachine(*type, name, 0.0f, 0.0f) : nullptr;
}

void DialogStudio::Pump() { studio.app->MainFrame()->OnTimer(); }

void DragSlider(QSlider* slider, int position)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    QStyle* style = slider->style();
    // Both rectangles come from the slider's own style and state, so the target lies where this
    // style would draw the handle.
    QRect handle = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    QRect groove = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    // span is how far the handle's left edge can travel. The value maps into 0..span, and adding
    // half the handle width gives the handle's centre: for a 200 px groove and a 20 px handle,
    // span is 180, and a value halfway along the range lands at groove.x() + 10 + 90.
    int span = groove.width() - handle.width();
    int x = groove.x() + handle.width() / 2 +
            QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), position, span);
    QPoint from = handle.center();
    QPoint to(x, from.y());
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    // Every step of the way, as a hand would move it.
    int steps = 8;
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(slider, from + (to - from) * i / steps);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
}

namespace {

bool WaitWithin(const std::function<bool()>& done, int milliseconds)
{
    // Outside a running event loop, objects handed to deleteLater go only
    // when deferred deletions are sent.
    return TestStudio::RunUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return done();
        },
        milliseconds);
}

}  // namespace

bool WaitFor(const std::function<bool()>& done)
{
    return WaitWithin(done, 10000);
}

bool WaitForJack(const std::function<bool()>& done)
{
    return WaitWithin(done, 30000);
}

bool JackAnswers()
{
    return jacktest::ServerAnswers();
}
