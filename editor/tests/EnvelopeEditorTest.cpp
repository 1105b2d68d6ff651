// The envelope editor driven with real mouse and key events under the
// offscreen platform: points drawn in the control reach the wave's envelope
// and are heard in what the tracker renders; the ADSR dialog builds its
// points into the shown envelope; screenshots of both.
#include "TestApp.h"
#include "core/SessionTestSupport.h"

#include "core/edits/EnvelopeEdits.h"
#include "core/envelope/AdsrBuilder.h"
#include "core/envelope/EnvelopeBridge.h"
#include "ui/envelope/AdsrEditorDialog.h"
#include "ui/envelope/EnvelopeControl.h"
#include "ui/envelope/EnvelopePanel.h"

#include <wave/WaveEnvelope.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A looped wave of one steady level in the slot, so that what the tracker
// renders is the envelope times a constant.
CWave* SteadyWave(SessionFixture& f, int slot)
{
    CWaveTable& waves = f.Song().GetWaveTable();
    if (!waves.AllocWave(slot, 4410, "steady"))
        return nullptr;
    CWave* wave = waves.Wave(slot);
    CWaveLayer* layer = wave->Layer(0);
    std::fill(layer->samples, layer->samples + layer->sampleCount, int16_t{16384});
    wave->flags = WaveFlagLoop;
    return wave;
}

struct TrackerStudio {
    // Before any widget.
    QApplication& qt = TestQtApplication();
    SessionFixture f;
    CHostMachine* tracker = nullptr;
    CWave* wave = nullptr;
    CEnvelopePanel panel{*f.session};

    TrackerStudio()
    {
        tracker = f.Add("Vantrel Tracker", "Tracker");
        if (tracker)
            f.session->Machines().Connect(tracker, f.Master(), 16384);
        wave = SteadyWave(f, 0);
        panel.resize(CEnvelopePanel::FormGeometry({716, 400}).size());
        panel.show();
        panel.SetSlot(0);
        panel.SetPreviewMachine(tracker);
    }

    QPoint Pixel(EnvelopeXY controlPoint) const
    {
        EnvelopePixel p = panel.Control()->Model().ToPixel(controlPoint);
        return {p.x, p.y};
    }
    void Drag(EnvelopeXY from, EnvelopeXY to)
    {
        CEnvelope* control = panel.Control();
        QTest::mousePress(control, Qt::LeftButton, {}, Pixel(from));
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(control, Pixel({from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4}));
        QTest::mouseRelease(control, Qt::LeftButton, {}, Pixel(to));
    }

    // A new preview note, then the largest sample of blocks skip..skip+count.
    float PreviewPeak(int skip, int count = 10)
    {
        tracker->GetPlugin()->PreviewWave(1, 0x41, 1.0f);
        float peak = 0.0f;
        for (int block = 0; block < skip + count; ++block) {
            int frames = 256;
            float* out = f.session->Player()->AudioCallback(&frames);
            if (block >= skip)
                for (int i = 0; i < 2 * frames; ++i)
                    peak = std::max(peak, std::fabs(out[i]));
        }
        return peak;
    }

    const CWaveEnvelope* Envelope() const { return wave ? wave->Envelope(0) : nullptr; }
    std::vector<int> RecordYs() const
    {
        std::vector<int> ys;
        if (const CWaveEnvelope* e = Envelope())
            for (const CEnvelopePoint& p : e->points)
                ys.push_back(static_cast<int>(p.y));
        return ys;
    }
};

}  // namespace

TEST(EnvelopeEditor, PointsDrawnWithTheMouseShapeWhatTheTrackerRenders)
{
    TrackerStudio s;
    ASSERT_TRUE(s.tracker && s.wave);
    QComboBox* list = s.panel.EnvelopeList();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0), "Amplitude");
    EXPECT_TRUE(s.panel.DisabledBox()->isEnabled());
    EXPECT_TRUE(s.panel.DisabledBox()->isChecked());
    EXPECT_EQ(s.panel.Control()->Shape(), NeutralControlShape());
    EXPECT_EQ(s.wave->EnvelopeCount(), 0);

    // The line's start drawn down to half level makes the envelope, still
    // disabled; then its end drawn up to half level.
    s.Drag({0, 0}, {0, 32768});
    ASSERT_EQ(s.wave->EnvelopeCount(), 1);
    EXPECT_FALSE(EnvelopeEnabled(*s.Envelope()));
    s.Drag({65535, 65535}, {65535, 32768});
    ASSERT_EQ(s.Envelope()->points.size(), 2u);
    EXPECT_EQ(s.Envelope()->points[0].x, 0u);
    EXPECT_EQ(s.Envelope()->points[1].x, 65535u);
    std::vector<int> ys = s.RecordYs();
    for (int y : ys)
        EXPECT_NEAR(y, 32767, 600);

    float full = s.PreviewPeak(20);
    ASSERT_GT(full, 0.05f);
    QTest::mouseClick(s.panel.DisabledBox(), Qt::LeftButton);
    EXPECT_TRUE(EnvelopeEnabled(*s.Envelope()));
    EXPECT_FALSE(s.panel.DisabledBox()->isChecked());
    float half = s.PreviewPeak(20);
    EXPECT_NEAR(half / full, ys[0] / 65535.0, 0.02);

    // The pump moves the play mark to where the preview stands.
    s.f.session->Pump();
    EXPECT_GT(s.panel.Control()->PlayPosition(), 0);

    // A falling line: held at its start while that is the sustain point.
    s.Drag({65535, 65536 - 32768}, {65535, 65535});
    ASSERT_EQ(s.RecordYs().back(), 0);
    QTest::mouseDClick(s.panel.Control(), Qt::LeftButton, {}, s.Pixel({0, 65535 - ys[0]}));
    ASSERT_TRUE(s.Envelope()->points[0].y & EnvelopePointSustain);
    float held = s.PreviewPeak(400);
    EXPECT_NEAR(held / full, ys[0] / 65535.0, 0.02);
    QTest::mouseDClick(s.panel.Control(), Qt::LeftButton, {}, s.Pixel({0, 65535 - ys[0]}));
    ASSERT_FALSE(s.Envelope()->points[0].y & EnvelopePointSustain);
    float falling = s.PreviewPeak(400);
    EXPECT_LT(falling / full, 0.9 * ys[0] / 65535.0);

    // A press beside the line adds a point, a right press takes it away.
    QTest::mousePress(s.panel.Control(), Qt::LeftButton, {}, s.Pixel({32768, 65535}));
    QTest::mouseRelease(s.panel.Control(), Qt::LeftButton, {}, s.Pixel({32768, 65535}));
    ASSERT_EQ(s.Envelope()->points.size(), 3u);
    EXPECT_EQ(s.Envelope()->points[1].y, 0u);
    QTest::mouseClick(s.panel.Control(), Qt::RightButton, {}, s.Pixel({32768, 65535}));
    EXPECT_EQ(s.Envelope()->points.size(), 2u);

    s.f.session->Pump();
    int mark = s.panel.Control()->PlayPosition();
    ASSERT_GT(mark, 0);
    QImage shot = s.panel.grab().toImage();
    ASSERT_TRUE(shot.save(ScreenshotPath("envelope-editor.png")));
    QPoint origin = s.panel.Control()->pos();
    int markX = origin.x() + s.panel.Control()->Model().PixelX(mark);
    QPoint start = origin + s.Pixel(s.panel.Control()->Shape().points[0]);
    EXPECT_EQ(shot.pixelColor(start), CEnvelope::PointColour());
    EXPECT_EQ(shot.pixelColor(markX, origin.y() + 10), CEnvelope::PlayMarkColour());
    EXPECT_EQ(shot.pixelColor(origin + s.Pixel({60000, 4000})), CEnvelope::BackgroundColour());
}

TEST(EnvelopeEditor, MachinesWithoutEnvelopesAndTheNoneChoice)
{
    TrackerStudio s;
    CHostMachine* probe = s.f.Add("Test Probe", "Probe");
    ASSERT_TRUE(probe && s.wave);
    s.panel.SetPreviewMachine(probe);
    EXPECT_EQ(s.panel.EnvelopeList()->count(), 0);
    EXPECT_EQ(s.panel.Control()->Shape(), NeutralControlShape());
    s.Drag({0, 0}, {0, 30000});  // nothing to edit: no envelope is made
    EXPECT_EQ(s.wave->EnvelopeCount(), 0);
    EXPECT_EQ(s.panel.Control()->Shape(), NeutralControlShape());

    // "<none>" edits envelope 0 and shows no play mark.
    s.panel.SetPreviewMachine(nullptr);
    ASSERT_EQ(s.panel.EnvelopeList()->count(), 1);
    EXPECT_EQ(s.panel.EnvelopeList()->itemText(0), "<none>");
    s.Drag({0, 0}, {0, 30000});
    EXPECT_EQ(s.wave->EnvelopeCount(), 1);
    s.f.session->Pump();
    EXPECT_EQ(s.panel.Control()->PlayPosition(), -1);

    // The preview machine removed: its envelope names go with it.
    s.panel.SetPreviewMachine(s.tracker);
    ASSERT_EQ(s.panel.EnvelopeList()->itemText(0), "Amplitude");
    ASSERT_TRUE(s.f.session->Machines().RemoveMachine(s.tracker));
    EXPECT_EQ(s.panel.EnvelopeList()->itemText(0), "<none>");

    // An empty slot: the box is off and the line neutral.
    s.panel.SetSlot(7);
    EXPECT_FALSE(s.panel.DisabledBox()->isEnabled());
    EXPECT_EQ(s.panel.Control()->Shape(), NeutralControlShape());
}

TEST(EnvelopeEditor, TheAdsrDialogBuildsItsPointsIntoTheShownEnvelope)
{
    TrackerStudio s;
    ASSERT_TRUE(s.wave);
    CAdsrEditorDlg* dialog = s.panel.AdsrDialog();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "ADSR Envelope Editor");

    // Opening it builds nothing; the first change does, from the initial
    // settings: the sustain level to its top.
    QTest::mouseClick(s.panel.AdsrButton(), Qt::LeftButton);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(s.wave->EnvelopeCount(), 0);
    EXPECT_EQ(s.panel.Control()->Shape(), NeutralControlShape());
    QTest::keyClick(dialog->SustainSlider(), Qt::Key_End);
    ASSERT_EQ(s.wave->EnvelopeCount(), 1);
    AdsrSettings top;
    top.sustain = 65532;
    EXPECT_EQ(s.panel.Control()->Shape(), FlippedShape(BuildAdsrPoints(top)));
    EXPECT_EQ(s.Envelope()->sustain, 65532);
    EXPECT_EQ(s.Envelope()->adsrFlags, 21);

    // Then the sustain point on and a linear attack.
    // On its box: the grid makes the widget wider than box and label.
    QTest::mouseClick(dialog->SustainBox(), Qt::LeftButton, {}, {6, dialog->SustainBox()->height() / 2});
    QTest::keyClick(dialog->AttackCurve(), Qt::Key_Up);
    const CWaveEnvelope& e = *s.Envelope();
    EXPECT_EQ(e.adsrFlags, 0 + 4 + 16 + 32);
    std::vector<CEnvelopePoint> expected = {{0, 0}, {2000, 65535}, {5000, 65532 | EnvelopePointSustain}};
    ASSERT_GT(e.points.size(), 3u);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(e.points[i].x, expected[i].x) << i;
        EXPECT_EQ(e.points[i].y, expected[i].y) << i;
    }
    QImage shot = dialog->grab().toImage();
    ASSERT_TRUE(shot.save(ScreenshotPath("adsr-editor.png")));
    EXPECT_GT(shot.width(), 200);

    // Escape only hides it. Another wave's envelope from a damaged song
    // (resolution 0, sustain 0) is shown into it without building points,
    // keeps them when ADSR is pressed, and builds valid ones at the first
    // change.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    CWave* other = SteadyWave(s.f, 1);
    ASSERT_TRUE(other && other->EnsureEnvelopes(1));
    CWaveEnvelope& damaged = *other->Envelope(0);
    damaged.resolution = 0;
    damaged.sustain = 0;
    damaged.adsrFlags = 1 + 4 * 3;  // curved attack and release, logarithmic decay
    ASSERT_TRUE(other->SetEnvelopePoints(0, {{0, 100}, {65535, 100}}));
    s.panel.SetSlot(1);
    EXPECT_EQ(dialog->SustainSlider()->value(), 0);
    EXPECT_EQ(dialog->ResolutionSlider()->value(), 2);
    EXPECT_EQ(damaged.points.size(), 2u);
    QTest::mouseClick(s.panel.AdsrButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(damaged.points.size(), 2u);
    QTest::keyClick(dialog->ReleaseSlider(), Qt::Key_Right);
    ASSERT_GT(damaged.points.size(), 4u);
    for (const CEnvelopePoint& p : damaged.points)
        EXPECT_LE(p.y & 0xFFFF, 65535u);
    EXPECT_EQ(damaged.points.back().x, 65535u);
    EXPECT_EQ(damaged.resolution, 2);
    // The first wave kept what the dialog built for it.
    EXPECT_EQ(s.Envelope()->adsrFlags, 0 + 4 + 16 + 32);
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
}
