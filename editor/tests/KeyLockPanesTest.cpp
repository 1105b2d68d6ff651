// The status bar's lock panes on an X server of the test's own: xdotool
// presses the lock keys there, and each pane follows its lock.
#include "PrivateXServer.h"
#include "TestApp.h"

#include "ui/MainFrame.h"

#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class KeyLockPanesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            return;
        // Before the application object, which connects to this display at
        // once and stays connected to the end of the process; the server
        // ends with its last client.
        server = new CPrivateXServer;
        if (server->Running()) {
            ::setenv("DISPLAY", server->Display().c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        }
        TestQtApplication();
    }

    void SetUp() override
    {
        if (!server)
            GTEST_SKIP() << "no xdotool; scripts/install-deps installs it";
        if (!server->Running())
            GTEST_SKIP() << server->Error() << "; scripts/install-deps installs Xvfb";
    }

    static bool Press(const char* key) { return QProcess::execute("xdotool", {"key", key}) == 0; }

    // The server's own keymap binds no modifier to Scroll Lock, so its
    // light never goes on; a desktop that lights it binds one, as here.
    static bool BindScrollLock()
    {
        QProcess print;
        print.start("setxkbmap", {"-print"});
        if (!print.waitForFinished(30000) || print.exitCode() != 0)
            return false;
        QString keymap = QString::fromUtf8(print.readAllStandardOutput());
        static const QRegularExpression symbols(R"((xkb_symbols\s*\{\s*include\s*"[^"]*"))");
        if (!keymap.contains(symbols))
            return false;
        keymap.replace(symbols, R"(\1 modifier_map Mod3 { Scroll_Lock };)");
        QProcess load;
        load.start("xkbcomp", {"-w", "0", "-", QString::fromStdString(server->Display())});
        load.write(keymap.toUtf8());
        load.closeWriteChannel();
        return load.waitForFinished(30000) && load.exitCode() == 0;
    }

    static CPrivateXServer* server;
};

CPrivateXServer* KeyLockPanesTest::server = nullptr;

}  // namespace

TEST_F(KeyLockPanesTest, EachPaneIsLitWhileItsLockIsOn)
{
    TestStudio studio;
    ASSERT_TRUE(studio.Start());
    CMainFrame* frame = studio.app->MainFrame();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ASSERT_TRUE(frame->KeyLocksReadable());
    ASSERT_TRUE(BindScrollLock());
    auto lit = [&] {
        return std::vector<bool>{frame->KeyLockPane(0)->isEnabled(), frame->KeyLockPane(1)->isEnabled(),
                                 frame->KeyLockPane(2)->isEnabled()};
    };
    // The timer reads the locks; a pane is only ever waited for.
    EXPECT_TRUE(TestStudio::RunUntil([&] { return lit() == std::vector<bool>{false, false, false}; }));
    const struct {
        const char* key;
        std::vector<bool> on;
    } cases[] = {
        {"Caps_Lock", {true, false, false}},
        {"Num_Lock", {false, true, false}},
        {"Scroll_Lock", {false, false, true}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Press(c.key)) << c.key;
        EXPECT_TRUE(TestStudio::RunUntil([&] { return lit() == c.on; })) << c.key << " on";
        ASSERT_TRUE(Press(c.key)) << c.key;
        EXPECT_TRUE(TestStudio::RunUntil([&] { return lit() == std::vector<bool>{false, false, false}; }))
            << c.key << " off";
    }
    studio.prompts.saveAnswers = {SaveAnswer::No};
    EXPECT_TRUE(frame->close());
}
