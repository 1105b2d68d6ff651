// The envelope panel inside the wave table window of the running studio:
// where it sits on the form, how it follows the form's slot and preview
// machine, and the play mark while the tracker previews through the
// Silent driver; the "ADSR" button over a drawn envelope.
#include "DialogTestSupport.h"

#include "core/edits/MachineEdits.h"
#include "core/envelope/AdsrBuilder.h"
#include "core/envelope/EnvelopeBridge.h"
#include "core/session/SongSession.h"
#include "ui/CommandIds.h"
#include "ui/MainFrame.h"
#include "ui/SongFrame.h"
#include "ui/envelope/AdsrEditorDialog.h"
#include "ui/envelope/EnvelopeControl.h"
#include "ui/envelope/EnvelopePanel.h"
#include "ui/wavetable/WaveTableView.h"

#include <song/Song.h>
#include <wave/WaveEnvelope.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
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

// "ADSR" opens the dialog on the envelope's stored settings and leaves its
// points alone: a hand-drawn envelope, or one read from a song, is rebuilt
// only when the user changes one of the dialog's controls.
TEST(WaveTableEnvelope, TheAdsrButtonShowsTheStoredSettingsAndKeepsTheDrawnPoints)
{
    DialogStudio studio;
    ASSERT_TRUE(studio.started);
    CSongFrame* frame = studio.studio.app->MainFrame()->Window(SongWindow::WaveTable);
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CWaveTableView*>(frame->widget());
    ASSERT_NE(view, nullptr);
    auto* panel = dynamic_cast<CEnvelopePanel*>(view->EnvelopePanel());
    ASSERT_NE(panel, nullptr);
    CAdsrEditorDlg* dialog = panel->AdsrDialog();
    CWaveTable& waves = studio.Session().Song().GetWaveTable();
    ASSERT_TRUE(waves.AllocWave(2, 4410, "drawn"));
    ASSERT_TRUE(waves.AllocWave(3, 4410, "from a song"));
    CWave* drawn = waves.Wave(2);
    auto pointsOf = [](const CWave* wave) {
        std::vector<std::pair<uint32_t, uint32_t>> xy;
        for (const CEnvelopePoint& p : wave->Envelope(0)->points)
            xy.emplace_back(p.x, p.y);
        return xy;
    };
    // As a song file leaves it: settings of its own and points that are
    // not what they would build.
    CWave* stored = waves.Wave(3);
    ASSERT_TRUE(stored->EnsureEnvelopes(1));
    CWaveEnvelope& song = *stored->Envelope(0);
    song.attack = 4000;
    song.decay = 800;
    song.sustain = 20000;
    song.release = 3000;
    song.resolution = 5;
    song.adsrFlags = 1 + 4 * 2 + 32;  // curved attack, release on curve 2, log decay, sustain point
    ASSERT_TRUE(stored->SetEnvelopePoints(0, {{0, 100}, {30000, 50000}, {65535, 100}}));
    const auto songPoints = pointsOf(stored);
    studio.studio.app->Commands().Execute(cmd::ViewWaveTable);

    auto sliders = [&] {
        return std::vector<int>{dialog->AttackSlider()->value(), dialog->DecaySlider()->value(),
                                dialog->SustainSlider()->value(), dialog->ReleaseSlider()->value(),
                                dialog->ResolutionSlider()->value()};
    };
    const std::vector<int> initialSliders = {500, 750, 15000, 2500, 10};

    // A wave without an envelope: the dialog shows the initial settings and
    // makes no envelope.
    view->SlotList()->setCurrentRow(2);
    ASSERT_EQ(panel->Slot(), 2);
    QTest::mouseClick(panel->AdsrButton(), Qt::LeftButton);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(sliders(), initialSliders);
    EXPECT_EQ(drawn->EnvelopeCount(), 0);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());

    // Points drawn by hand, then "ADSR": the points stay.
    CEnvelope* control = panel->Control();
    auto pixel = [&](EnvelopeXY p) {
        EnvelopePixel at = control->Model().ToPixel(p);
        return QPoint(at.x, at.y);
    };
    QTest::mousePress(control, Qt::LeftButton, {}, pixel({0, 0}));
    QTest::mouseMove(control, pixel({0, 16000}));
    QTest::mouseMove(control, pixel({0, 32768}));
    QTest::mouseRelease(control, Qt::LeftButton, {}, pixel({0, 32768}));
    ASSERT_EQ(drawn->EnvelopeCount(), 1);
    const auto handDrawn = pointsOf(drawn);
    ASSERT_EQ(handDrawn.size(), 2u);
    const EnvelopeShape shownBefore = control->Shape();
    QTest::mouseClick(panel->AdsrButton(), Qt::LeftButton);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(pointsOf(drawn), handDrawn);
    EXPECT_EQ(control->Shape(), shownBefore);
    EXPECT_EQ(sliders(), initialSliders);
    // The first change of the user's builds the points.
    QTest::keyClick(dialog->SustainSlider(), Qt::Key_End);
    EXPECT_EQ(drawn->Envelope(0)->sustain, 65532);
    AdsrSettings built;
    built.sustain = 65532;
    EXPECT_EQ(ControlShapeOf(*drawn->Envelope(0)), FlippedShape(BuildAdsrPoints(built)));
    QTest::keyClick(dialog, Qt::Key_Escape);

    // The envelope read from the song, its dialog hidden while the slot is
    // chosen: "ADSR" shows its settings, and its points stay.
    view->SlotList()->setCurrentRow(3);
    ASSERT_EQ(panel->Slot(), 3);
    QTest::mouseClick(panel->AdsrButton(), Qt::LeftButton);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(sliders(), (std::vector<int>{1000, 200, 5000, 750, 5}));
    EXPECT_EQ(dialog->AttackCurve()->currentIndex(), 1);
    EXPECT_EQ(dialog->ReleaseCurve()->currentIndex(), 2);
    EXPECT_EQ(dialog->DecayCurve()->currentIndex(), 1) << "logarithmic";
    EXPECT_TRUE(dialog->SustainBox()->isChecked());
    EXPECT_EQ(pointsOf(stored), songPoints);
    // A linear attack chosen: the rest of the stored settings build with it.
    QTest::keyClick(dialog->AttackCurve(), Qt::Key_Up);
    EXPECT_EQ(song.adsrFlags, 4 * 2 + 32);
    EXPECT_EQ(ControlShapeOf(song), FlippedShape(BuildAdsrPoints(UnpackAdsr(4000, 800, 20000, 3000, 5, 4 * 2 + 32))));
    // The drawn wave kept what its own change built.
    EXPECT_EQ(drawn->Envelope(0)->sustain, 65532);
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
}
