// One studio per user and display: the real program started a second time
// hands its song, or only the wish to be seen, to the studio that runs here
// and ends with status 0; a handed song that does not open leaves the
// running studio's song as it was; a studio that was killed leaves a socket behind
// that does not keep the next one from starting.
#include "TestApp.h"

#include "app/SingleInstance.h"
#include "ui/MainFrame.h"

#include <song/Song.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestQtApplication();
        ASSERT_TRUE(runtime.isValid());
        ASSERT_TRUE(QFileInfo::exists(Program())) << Program().toStdString();
    }

    static QString Program() { return QString::fromStdString(TestProgramDirectory()) + "/quom"; }

    // The name a studio started by Start finds: this user, the offscreen
    // platform, the test's own runtime folder.
    QString Name() const { return CSingleInstance::NameFor(runtime.path(), ::getuid(), "offscreen"); }

    // The real studio, with a home, settings and runtime folder of the
    // test's own, and no way to the shared JACK server.
    void Start(QProcess& process, const QStringList& arguments, const QString& folder = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("HOME", runtime.path() + "/home");
        environment.insert("XDG_CONFIG_HOME", runtime.path() + "/config");
        environment.insert("JACK_NO_START_SERVER", "1");
        environment.insert("JACK_DEFAULT_SERVER", QString("quom-single-instance-%1").arg(::getpid()));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        if (!folder.isEmpty())
            process.setWorkingDirectory(folder);
        process.start(Program(), arguments);
    }

    // Runs this studio's event loop (it answers the second start) until the
    // process ends; its exit status, or -1.
    static int Finish(QProcess& process)
    {
        if (!TestStudio::RunUntil([&] { return process.state() == QProcess::NotRunning; }, 60000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QTemporaryDir runtime;
};

}  // namespace

TEST_F(SingleInstanceTest, ASecondStartHandsItsSongOrOnlyRaisesTheRunningStudio)
{
    TestStudio studio;
    ASSERT_TRUE(studio.Start());
    CQuomApp& app = *studio.app;
    CMainFrame* frame = app.MainFrame();
    QTemporaryDir songs;
    ASSERT_TRUE(songs.isValid());
    app.Song()->infoText = "handed over";
    studio.prompts.saveName = QDir(songs.path()).filePath("my tune.qsx").toStdString();
    ASSERT_TRUE(app.OnFileSaveAs());
    studio.prompts.saveAnswers = {SaveAnswer::No};
    app.OnFileNew();
    ASSERT_EQ(app.Song()->infoText, "");
    app.Song()->SetModifiedFlag();
    studio.prompts.saveQuestions.clear();
    studio.prompts.saveAnswers = {SaveAnswer::No};

    CSingleInstance instance(Name());
    ASSERT_TRUE(instance.Listen());
    instance.SetHandler([&](const QString& path) { app.OnShellOpen(path.toStdString()); });

    // A path relative to the second start's folder, with a blank in it.
    QProcess second;
    Start(second, {"my tune.qsx"}, songs.path());
    EXPECT_EQ(Finish(second), 0);
    EXPECT_TRUE(TestStudio::RunUntil([&] { return app.Song()->infoText == "handed over"; }));
    EXPECT_EQ(studio.prompts.saveQuestions, std::vector<std::string>{"Untitled"}) << "asked as File Open asks";
    EXPECT_EQ(frame->windowTitle(), "my tune - Quom");

    // Without a song: the running studio's window comes to the front.
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QProcess raise;
    Start(raise, {});
    EXPECT_EQ(Finish(raise), 0);
    EXPECT_TRUE(TestStudio::RunUntil([&] { return QApplication::activeWindow() == frame; }));
    EXPECT_EQ(app.Song()->infoText, "handed over") << "nothing opened";
    studio.prompts.saveAnswers = {SaveAnswer::No};
    EXPECT_TRUE(frame->close());
}

// `quom missing.qsx` or `quom notes.qsx` while a song is open: the save
// question (answered No), the message, and the song as it was.
TEST_F(SingleInstanceTest, AHandedSongThatDoesNotOpenLeavesTheRunningSongAsItWas)
{
    TestStudio studio;
    ASSERT_TRUE(studio.Start());
    CQuomApp& app = *studio.app;
    CMainFrame* frame = app.MainFrame();
    QTemporaryDir songs;
    ASSERT_TRUE(songs.isValid());
    app.Song()->infoText = "mine";
    studio.prompts.saveName = QDir(songs.path()).filePath("mine.qsx").toStdString();
    ASSERT_TRUE(app.OnFileSaveAs());
    app.Song()->infoText = "mine, changed";
    app.Song()->SetModifiedFlag();
    QFile notes(QDir(songs.path()).filePath("notes.qsx"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a song\n");
    notes.close();

    CSingleInstance instance(Name());
    ASSERT_TRUE(instance.Listen());
    instance.SetHandler([&](const QString& path) { app.OnShellOpen(path.toStdString()); });
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"missing.qsx", "Can't open '" + QDir(songs.path()).filePath("missing.qsx").toStdString() +
                            "'\nNo such file or directory"},
        {"notes.qsx", "Invalid file\n" + QDir(songs.path()).filePath("notes.qsx").toStdString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        studio.prompts.messages.clear();
        studio.prompts.saveQuestions.clear();
        studio.prompts.saveAnswers = {SaveAnswer::No};
        QProcess second;
        Start(second, {c.name}, songs.path());
        EXPECT_EQ(Finish(second), 0);
        EXPECT_TRUE(TestStudio::RunUntil([&] { return !studio.prompts.messages.empty(); }));
        EXPECT_EQ(studio.prompts.saveQuestions, std::vector<std::string>{"mine"});
        EXPECT_EQ(studio.prompts.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(app.Song()->infoText, "mine, changed");
        EXPECT_TRUE(app.Song()->IsModified());
        EXPECT_EQ(frame->windowTitle(), "mine - Quom");
    }
    studio.prompts.saveAnswers = {SaveAnswer::No};
    EXPECT_TRUE(frame->close());
}

TEST_F(SingleInstanceTest, AKilledStudioLeavesNothingThatStopsTheNextOne)
{
    // With none running, the program simply starts and takes the socket.
    QProcess first;
    Start(first, {});
    ASSERT_TRUE(TestStudio::RunUntil([&] { return QFileInfo::exists(Name()); }, 60000));
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(30000));
    ASSERT_TRUE(QFileInfo::exists(Name())) << "the dead studio's socket is left";

    // The next start finds nobody on it: it does not hand over and end, it
    // starts and answers on the socket itself.
    QProcess second;
    Start(second, {});
    auto answered = [&] {
        QLocalSocket probe;
        probe.connectToServer(Name());
        return probe.waitForConnected(1000);
    };
    ASSERT_TRUE(TestStudio::RunUntil(answered, 60000));
    EXPECT_EQ(second.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(second.processId()), SIGKILL);
    ASSERT_TRUE(second.waitForFinished(30000));

    // So does a studio here, which then serves later starts.
    CSingleInstance next(Name());
    ASSERT_TRUE(next.Listen());
    int requests = 0;
    next.SetHandler([&](const QString& path) {
        EXPECT_TRUE(path.isEmpty());
        ++requests;
    });
    QProcess later;
    Start(later, {});
    EXPECT_EQ(Finish(later), 0);
    EXPECT_TRUE(TestStudio::RunUntil([&] { return requests == 1; }));

    // While a modal window is up, as File Open would, a request waits for it.
    {
        QDialog modal;
        modal.setWindowModality(Qt::ApplicationModal);
        modal.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &modal);
        QProcess waiting;
        Start(waiting, {});
        EXPECT_EQ(Finish(waiting), 0);
        // The answer came, so the request is in: its delivery runs now.
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(requests, 1) << "taken while the modal window was up";
    }
    EXPECT_TRUE(TestStudio::RunUntil([&] { return requests == 2; }));

    // While one answers, a second cannot take the socket from it.
    CSingleInstance rival(Name());
    EXPECT_FALSE(rival.Listen());
    EXPECT_TRUE(next.Listening());
}
