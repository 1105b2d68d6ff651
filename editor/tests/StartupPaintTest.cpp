// Start-up on an X server of the test's own, whose stand-in window manager
// maps windows a moment late: while start-up holds the user-interface
// thread, what the screen shows of the splash at each of its steps is the
// splash with that step's text, and the main window, shown before the
// steps, is painted too. Each step's screen is written as a screenshot.
#include "LateWindowManager.h"
#include "PrivateXServer.h"
#include "TestApp.h"

#include "ui/MainFrame.h"
#include "ui/startup/SplashWindow.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class StartupPaintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Before the application object, which connects to this display at
        // once; the server ends with its last client.
        server = new CPrivateXServer;
        if (server->Running()) {
            ::setenv("DISPLAY", server->Display().c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            windowManager = new CLateWindowManager(server->Display());
        }
        TestQtApplication();
    }

    void SetUp() override
    {
        if (!server->Running())
            GTEST_SKIP() << server->Error() << "; scripts/install-deps installs Xvfb";
        ASSERT_TRUE(windowManager->Running());
    }

    // What the X server shows of the window (not what the widget would
    // paint if asked now), and what the widget paints there, both cut to
    // the screen.
    struct Pictures {
        QImage shown;
        QImage painted;
        QPoint origin;  // of the pictures, in the window
    };
    static Pictures Compare(QWidget& window)
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = QRect(window.mapToGlobal(QPoint(0, 0)), window.size()) & screen->geometry();
        Pictures pictures;
        pictures.origin = window.mapFromGlobal(area.topLeft());
        pictures.shown = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
        pictures.painted = window.grab(QRect(pictures.origin, area.size())).toImage().convertToFormat(QImage::Format_RGB32);
        return pictures;
    }

    // The share of pixels the two pictures have alike, outside skip.
    static double Alike(const Pictures& p, const QRect& skip = {})
    {
        if (p.shown.isNull() || p.shown.size() != p.painted.size())
            return 0.0;
        long same = 0, counted = 0;
        for (int y = 0; y < p.shown.height(); ++y)
            for (int x = 0; x < p.shown.width(); ++x) {
                if (skip.contains(p.origin + QPoint(x, y)))
                    continue;
                ++counted;
                same += p.shown.pixel(x, y) == p.painted.pixel(x, y);
            }
        return counted ? static_cast<double>(same) / static_cast<double>(counted) : 0.0;
    }

    static CPrivateXServer* server;
    // Runs to the end of the process, as the server does.
    static CLateWindowManager* windowManager;
};

CPrivateXServer* StartupPaintTest::server = nullptr;
CLateWindowManager* StartupPaintTest::windowManager = nullptr;

}  // namespace

TEST_F(StartupPaintTest, TheSplashShowsEachStepAndTheMainWindowIsPaintedMeanwhile)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    // Wave folders to read under "Reading Wave Tree...".
    QTemporaryDir waves;
    ASSERT_TRUE(waves.isValid());
    for (int i = 0; i < 200; ++i) {
        QFile wave(waves.path() + QString("/wave%1.wav").arg(i));
        ASSERT_TRUE(wave.open(QIODevice::WriteOnly));
    }
    TestStudio studio("[Settings]\nnumWaveDirs=1\nWaveDir0=" + waves.path().toStdString() + "\n");

    struct Step {
        std::string text;
        double splashAlike = 0;
        QImage splash;
        double frameAlike = 0;
    };
    std::vector<Step> steps;
    // Called inside start-up, which runs no event loop: the screen is
    // grabbed as the user would see it at that moment.
    CSplashWindow::WatchStatus([&](const QString& text) {
        Step& step = steps.emplace_back();
        step.text = text.toStdString();
        CSplashWindow* splash = CSplashWindow::Current();
        CMainFrame* frame = studio.app->MainFrame();
        if (!splash || !frame)
            return;
        const Pictures splashPictures = Compare(*splash);
        step.splash = splashPictures.shown;
        step.splashAlike = Alike(splashPictures);
        step.splash.save(ScreenshotPath(QString("startup-step-%1.png").arg(steps.size())));
        const QRect splashInFrame(frame->mapFromGlobal(splash->mapToGlobal(QPoint(0, 0))), splash->size());
        const Pictures framePictures = Compare(*frame);
        step.frameAlike = Alike(framePictures, splashInFrame);
        if (step.text == "Reading Wave Tree...")
            framePictures.shown.save(ScreenshotPath("startup-main-window.png"));
    });
    const bool started = studio.Start();
    CSplashWindow::WatchStatus(nullptr);
    ASSERT_TRUE(started);

    const std::vector<std::string> order = {"Loading Machines...", "Reading Wave Tree...", "Initializing...",
                                            "Initializing MIDI input...", "Initializing Oscillators..."};
    ASSERT_EQ(steps.size(), order.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(step.text);
        EXPECT_EQ(step.text, order[i]);
        // The splash on the screen is the splash with this step's text ...
        EXPECT_EQ(step.splashAlike, 1.0);
        // ... which differs from the step before it where the text is.
        if (i > 0) {
            EXPECT_TRUE(step.splash != steps[i - 1].splash);
        }
        // The main window is on the screen as it paints itself.
        EXPECT_GT(step.frameAlike, 0.99);
    }
    studio.prompts.saveAnswers = {SaveAnswer::No};
    EXPECT_TRUE(studio.app->MainFrame()->close());
}
