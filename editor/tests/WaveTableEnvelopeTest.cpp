// The envelope panel inside the wave table window of the running studio:
// where it sits on the form, how it follows the form's slot and preview
// machine, and the play mark while the tracker previews through the
// Silent driver.
#include "DialogTestSupport.h"

#include "core/edits/MachineEdits.h"
#include "core/session/SongSession.h"
#include "ui/CommandIds.h"
#include "ui/MainFrame.h"
#include "ui/SongFrame.h"
#include "ui/envelope/EnvelopeControl.h"
#include "ui/envelope/EnvelopePanel.h"
#include "ui/wavetable/WaveTableView.h"

#include <song/Song.h>
#include <wave/WaveEnvelope.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

TEST(WaveTableEnvelope, ThePanelSitsInTheFormAndFollowsItsSlotAndMachine)
{
    DialogStudio studio;
    ASSERT_TRUE(studio.started);
    CSongFrame* frame = studio.studio.app->MainFrame()->Window(SongWindow::WaveTable);
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CWaveTableView*>(frame->widget());
    ASSERT_NE(view, nullptr);
    auto* panel = dynamic_cast<CEnvelopePanel*>(view->EnvelopePanel());
    ASSERT_NE(panel, nullptr);

    CSongSession& session = studio.Session();
    CHostMachine* tracker = studio.Add("Vantrel Tracker", "Tracker");
    ASSERT_NE(tracker, nullptr);
    ASSERT_TRUE(session.Machines().Connect(tracker, studio.Master(), 16384));
    CWaveTable& waves = session.Song().GetWaveTable();
    ASSERT_TRUE(waves.AllocWave(2, 4410, "steady"));
    CWave* wave = waves.Wave(2);
    std::fill(wave->Layer(0)->samples, wave->Layer(0)->samples + 4410, int16_t{16384});
    wave->flags = WaveFlagLoop;
    studio.studio.app->Commands().Execute(cmd::ViewWaveTable);

    const int cx = view->width();
    const int cy = view->height();
    ASSERT_GT(cy, 300);
    EXPECT_EQ(panel->geometry(), QRect(300, cy - 158, cx - 316, 150));
    CEnvelope* control = panel->Control();
    EXPECT_EQ(QRect(control->mapTo(view, QPoint(0, 0)), control->size()), QRect(300, cy - 130, cx - 316, 122));
    EXPECT_EQ(panel->EnvelopeList()->mapTo(view, QPoint(0, 0)), QPoint(428, cy - 158));
    EXPECT_EQ(panel->DisabledBox()->mapTo(view, QPoint(0, 0)), QPoint(556, cy - 154));
    // The machine list lies over the panel's free corner and takes its clicks.
    EXPECT_EQ(view->childAt(QPoint(310, cy - 150)), view->MachineCombo());

    view->SlotList()->setCurrentRow(2);
    EXPECT_EQ(panel->Slot(), 2);
    EXPECT_TRUE(panel->DisabledBox()->isEnabled());
    ASSERT_EQ(panel->EnvelopeList()->count(), 1);
    EXPECT_EQ(panel->EnvelopeList()->itemText(0), "<none>");
    QComboBox* machines = view->MachineCombo();
    ASSERT_EQ(machines->itemText(1), "Tracker");
    machines->setFocus();
    QTest::keyClick(machines, Qt::Key_Down);
    ASSERT_EQ(panel->EnvelopeList()->count(), 1);
    EXPECT_EQ(panel->EnvelopeList()->itemText(0), "Amplitude");

    // The line's start drawn down to half level, and the envelope enabled.
    auto pixel = [&](EnvelopeXY p) {
        EnvelopePixel at = control->Model().ToPixel(p);
        return QPoint(at.x, at.y);
    };
    QTest::mousePress(control, Qt::LeftButton, {}, pixel({0, 0}));
    QTest::mouseMove(control, pixel({0, 16000}));
    QTest::mouseMove(control, pixel({0, 32768}));
    QTest::mouseRelease(control, Qt::LeftButton, {}, pixel({0, 32768}));
    ASSERT_EQ(wave->EnvelopeCount(), 1);
    ASSERT_EQ(wave->Envelope(0)->points.size(), 2u);
    EXPECT_NEAR(static_cast<int>(wave->Envelope(0)->points[0].y), 32767, 600);
    QTest::mouseClick(panel->DisabledBox(), Qt::LeftButton);
    EXPECT_TRUE(EnvelopeEnabled(*wave->Envelope(0)));

    // The tracker previews it through the Silent driver; each pump moves the
    // play mark along, and Stop takes it away.
    QTest::mouseClick(view->Button(WaveButton::Play), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] {
        studio.Pump();
        return control->PlayPosition() > 0;
    }));
    ASSERT_TRUE(view->grab().save(ScreenshotPath("wave-table-envelope.png")));
    QTest::mouseClick(view->Button(WaveButton::Stop), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] {
        studio.Pump();
        return control->PlayPosition() == -1;
    }));

    // Another slot without a wave: nothing to edit.
    view->SlotList()->setCurrentRow(5);
    EXPECT_EQ(panel->Slot(), 5);
    EXPECT_FALSE(panel->DisabledBox()->isEnabled());
    EXPECT_EQ(control->Shape().points.size(), 2u);
}
