// The main window's File menu as a user meets it: real clicks on the menu
// bar and its items; the Open and Save As dialogs start in the song's own
// folder (or the last one used), never in the program's working folder; a
// recent file opens from its entry; a file that does not open as a song
// leaves the song as it was. And the bars' labels show their mnemonics
// instead of an ampersand.
#include "MenuTestSupport.h"
#include "TestApp.h"

#include "core/edits/MachineEdits.h"
#include "core/session/SongSession.h"
#include "ui/MainFrame.h"
#include "ui/SongFrame.h"
#include "ui/pattern/PatternFrame.h"
#include "ui/sequence/SeqFrame.h"

#include <registry/MachineTypeRegistry.h>
#include <song/Song.h>
#include <songfile/SongFileUi.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Notes where a file dialog starts, then answers it.
DialogAnswer NoteFolder(QString& folder, DialogAnswer answer)
{
    return [&folder, answer](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        folder = files ? files->directory().absolutePath() : QString("(no file dialog)");
        answer(dialog);
    };
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace

TEST(FileMenu, OpenAndSaveAsStartInTheSongsFolderAndARecentFileOpensFromItsEntry)
{
    QTemporaryDir here;
    ASSERT_TRUE(here.isValid());
    const QString home = QDir::homePath();
    TestStudio studio(NoTipAtStartup, EDITOR_TEST_PROGRAM, nullptr, MachineViewAnswers::StudioDialogs);
    ASSERT_TRUE(studio.Start());
    CMainFrame& frame = *studio.app->MainFrame();
    frame.showNormal();
    frame.resize(1000, 700);
    QApplication::setActiveWindow(&frame);
    auto choose = [&](const QString& menu, const QString& item, std::vector<DialogAnswer> answers) {
        DialogAnswerer answerer(std::move(answers));
        QMenu* popup = OpenBarMenu(frame, menu);
        EXPECT_NE(popup, nullptr) << menu.toStdString();
        EXPECT_TRUE(ClickItem(popup, item)) << item.toStdString();
        EXPECT_TRUE(answerer.WaitUntilAnswered()) << item.toStdString();
        return answerer.Titles();
    };

    // No song file yet, none used before: home, not the working folder.
    QString folder;
    EXPECT_EQ(choose("&File", "&Open...", {NoteFolder(folder, PressKey(Qt::Key_Escape))}),
              std::vector<std::string>{"Open"});
    EXPECT_EQ(folder, home);
    const QString song = here.filePath("First.qsx");
    EXPECT_EQ(choose("&File", "Save &As...", {NoteFolder(folder, TypeAndEnter(song))}),
              std::vector<std::string>{"Save As"});
    EXPECT_EQ(folder, home);
    ASSERT_TRUE(QFileInfo::exists(song));
    EXPECT_EQ(frame.windowTitle().toStdString(), "First - Quom");

    // The song's own folder, for both.
    choose("&File", "&Open...", {NoteFolder(folder, ClickButton("Cancel"))});
    EXPECT_EQ(folder, here.path());
    choose("&File", "Save &As...", {NoteFolder(folder, PressKey(Qt::Key_Escape))});
    EXPECT_EQ(folder, here.path());

    // After File New (its question answered No) the last folder used.
    EXPECT_EQ(choose("&File", "&New", {ClickButton("No")}), std::vector<std::string>{"Quom"});
    EXPECT_EQ(frame.windowTitle().toStdString(), "Untitled - Quom");
    choose("&File", "&Open...", {NoteFolder(folder, PressKey(Qt::Key_Escape))});
    EXPECT_EQ(folder, here.path());

    // The recent file's entry, asked about the unsaved song: Cancel keeps
    // it, No opens the file (and renews the very menu it was chosen from).
    QMenu* file = OpenBarMenu(frame, "&File");
    ASSERT_NE(file, nullptr);
    QMenu* recent = nullptr;
    for (QAction* action : file->actions())
        if (action->menu() && action->text() == "Recent File")
            recent = action->menu();
    ASSERT_NE(recent, nullptr);
    ASSERT_EQ(recent->actions().size(), 1);
    const QString entry = recent->actions().front()->text();
    QTest::keyClick(file, Qt::Key_Escape);
    for (const char* answer : {"Cancel", "No"}) {
        DialogAnswerer answerer({ClickButton(answer)});
        file = OpenBarMenu(frame, "&File");
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(ClickItem(file, "Recent File" + SubmenuMark + entry)) << answer;
        ASSERT_TRUE(answerer.WaitUntilAnswered()) << answer;
        EXPECT_EQ(frame.windowTitle().toStdString(), std::string(answer) == "No" ? "First - Quom" : "Untitled - Quom");
    }
    EXPECT_TRUE(StudioGoesOn(*studio.app));
    EXPECT_TRUE(CloseStudio(*studio.app));
}

// A file that cannot be opened or whose container is not a song file's
// (no song at all, cut short, gone from the disk since it was listed)
// leaves the song as it was: its machines, its title, its unsaved changes.
// A sound container whose machine section names a type that is not here
// clears the song and says why, as it always did.
TEST(FileMenu, AFileThatDoesNotOpenAsASongLeavesTheSongAsItWas)
{
    QTemporaryDir here;
    ASSERT_TRUE(here.isValid());
    TestStudio studio(NoTipAtStartup, EDITOR_TEST_PROGRAM, nullptr, MachineViewAnswers::StudioDialogs);
    ASSERT_TRUE(studio.Start());
    CQuomApp& app = *studio.app;
    CMainFrame& frame = *app.MainFrame();
    frame.showNormal();
    frame.resize(1000, 700);
    QApplication::setActiveWindow(&frame);
    auto choose = [&](const QString& menu, const QString& item, std::vector<DialogAnswer> answers) {
        DialogAnswerer answerer(std::move(answers));
        QMenu* popup = OpenBarMenu(frame, menu);
        EXPECT_NE(popup, nullptr) << menu.toStdString();
        EXPECT_TRUE(ClickItem(popup, item)) << item.toStdString();
        EXPECT_TRUE(answerer.WaitUntilAnswered()) << item.toStdString();
        return answerer.Titles();
    };

    const CMachineType* type = app.Session().MachineTypes().FindMachineType("Test Effect");
    ASSERT_NE(type, nullptr);
    ASSERT_NE(app.Session().Machines().AddMachine(*type, "Saved", 0.5f, 0.5f), nullptr);
    const QString saved = here.filePath("Kept.qsx");
    choose("&File", "Save &As...", {TypeAndEnter(saved)});
    ASSERT_EQ(frame.windowTitle().toStdString(), "Kept - Quom");
    QFile savedFile(saved);
    ASSERT_TRUE(savedFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = savedFile.readAll();
    savedFile.close();
    ASSERT_GT(bytes.size(), 380);
    // Changes that are not saved yet.
    ASSERT_NE(app.Session().Machines().AddMachine(*type, "Unsaved", 0.2f, 0.2f), nullptr);
    ASSERT_TRUE(app.Song()->IsModified());

    const QString notes = here.filePath("notes.qsx");
    const QString cut = here.filePath("cut.qsx");
    const QString unknown = here.filePath("unknown.qsx");
    ASSERT_TRUE(WriteBytes(notes, "These are notes, not a song.\n"));
    ASSERT_TRUE(WriteBytes(cut, bytes.left(bytes.size() - 1)));
    QByteArray renamed = bytes;
    ASSERT_EQ(renamed.count("Test Effect"), 1);
    ASSERT_TRUE(WriteBytes(unknown, renamed.replace("Test Effect", "Test Effecz")));

    auto songKept = [&](const char* what) {
        EXPECT_EQ(frame.windowTitle().toStdString(), "Kept - Quom") << what;
        EXPECT_NE(app.Song()->FindMachine("Saved"), nullptr) << what;
        EXPECT_NE(app.Song()->FindMachine("Unsaved"), nullptr) << what;
        EXPECT_TRUE(app.Song()->IsModified()) << what;
    };
    for (const QString& path : {notes, cut}) {
        QString message;
        EXPECT_EQ(choose("&File", "&Open...",
                         {TypeAndEnter(path), ClickButton("No"), NoteText(message, ClickButton("OK"))}),
                  (std::vector<std::string>{"Open", "Quom", "Quom"}));
        EXPECT_EQ(message.toStdString(), "Invalid file\n" + path.toStdString());
        songKept(path.toStdString().c_str());
    }

    // The recent entry of the song, whose file is gone since it was saved.
    ASSERT_TRUE(QFile::rename(saved, here.filePath("moved.qsx")));
    QString message;
    EXPECT_EQ(choose("&File", "Recent File" + SubmenuMark + "&1 " + saved,
                     {ClickButton("No"), NoteText(message, ClickButton("OK"))}),
              (std::vector<std::string>{"Quom", "Quom"}));
    EXPECT_EQ(message.toStdString(), "Can't open '" + saved.toStdString() + "'\nNo such file or directory");
    songKept("the moved file");

    // Sound as a container, damaged inside: the song is cleared.
    EXPECT_EQ(choose("&File", "&Open...",
                     {TypeAndEnter(unknown), ClickButton("No"), NoteText(message, ClickButton("OK"))}),
              (std::vector<std::string>{"Open", "Quom", "Quom"}));
    EXPECT_EQ(message.toStdString(), MissingMachineText("Test Effecz"));
    EXPECT_EQ(frame.windowTitle().toStdString(), "Untitled - Quom");
    EXPECT_EQ(app.Song()->FindMachine("Unsaved"), nullptr);
    EXPECT_TRUE(StudioGoesOn(app));
    EXPECT_TRUE(CloseStudio(app));
}

// Each label of the pattern and sequence windows' bars that carries a
// mnemonic has the box beside it as its buddy, so that it is shown
// underlined, not as an ampersand.
TEST(WindowBars, EveryLabelWithAMnemonicHasItsBoxAsBuddy)
{
    TestStudio studio(NoTipAtStartup);
    ASSERT_TRUE(studio.Start());
    CMainFrame& frame = *studio.app->MainFrame();
    struct {
        SongWindow window;
        const char* bar;
        std::vector<QString> labels;
    } bars[] = {{SongWindow::Patterns, "PatternBar", {"&Machine", "&Pattern", "&Wave", "&Base octave"}},
                {SongWindow::Sequence, "SequenceBar", {"&Step"}}};
    for (const auto& b : bars) {
        QWidget* bar = frame.Window(b.window)->widget()->findChild<QWidget*>(b.bar);
        ASSERT_NE(bar, nullptr) << b.bar;
        std::vector<QString> found;
        for (QLabel* label : bar->findChildren<QLabel*>()) {
            if (!label->text().contains('&'))
                continue;
            found.push_back(label->text());
            EXPECT_NE(qobject_cast<QComboBox*>(label->buddy()), nullptr) << label->text().toStdString();
        }
        EXPECT_EQ(found, b.labels) << b.bar;
    }
    studio.prompts.saveAnswers = {SaveAnswer::No};
    EXPECT_TRUE(frame.close());
}
