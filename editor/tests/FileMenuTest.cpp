// The main window's File menu as a user meets it: real clicks on the menu
// bar and its items; the Open and Save As dialogs start in the song's own
// folder (or the last one used), never in the program's working folder; a
// recent file opens from its entry. And the bars' labels show their
// mnemonics instead of an ampersand.
#include "MenuTestSupport.h"
#include "TestApp.h"

#include "ui/MainFrame.h"
#include "ui/SongFrame.h"
#include "ui/pattern/PatternFrame.h"
#include "ui/sequence/SeqFrame.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Opens a menu of the menu bar with a click on its title.
QMenu* OpenBarMenu(CMainFrame& frame, const QString& title)
{
    QMenuBar* bar = frame.menuBar();
    for (QAction* action : bar->actions()) {
        if (action->text() != title)
            continue;
        QWindow* window = frame.windowHandle();
        const QPoint at = window->mapFromGlobal(bar->mapToGlobal(bar->actionGeometry(action).center()));
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    return nullptr;
}

// Notes where a file dialog starts, then answers it.
DialogAnswer NoteFolder(QString& folder, DialogAnswer answer)
{
    return [&folder, answer](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        folder = files ? files->directory().absolutePath() : QString("(no file dialog)");
        answer(dialog);
    };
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
