// The Help menu on a desktop without a web browser: Help > Contents chosen
// with real clicks says that no browser starts, and which page to open some
// other way; the studio goes on.
#include "MenuTestSupport.h"
#include "TestApp.h"

#include "ui/MainFrame.h"

#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// While it lives, the desktop has no browser to find: no program on the
// search path and none named by the variables that name one.
class NoWebBrowser {
public:
    NoWebBrowser()
    {
        for (const char* name : {"PATH", "BROWSER", "DEFAULT_BROWSER"}) {
            const char* value = std::getenv(name);
            saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
            unsetenv(name);
        }
        setenv("PATH", empty.path().toLocal8Bit().constData(), 1);
    }
    ~NoWebBrowser()
    {
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }
    NoWebBrowser(const NoWebBrowser&) = delete;
    NoWebBrowser& operator=(const NoWebBrowser&) = delete;

private:
    QTemporaryDir empty;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST(HelpMenu, ContentsWithoutAWebBrowserNamesThePage)
{
    NoWebBrowser none;
    TestStudio studio(NoTipAtStartup, EDITOR_TEST_PROGRAM, nullptr, MachineViewAnswers::StudioDialogs);
    studio.desktopOpensPages = true;
    ASSERT_TRUE(studio.Start());
    CMainFrame& frame = *studio.app->MainFrame();
    frame.showNormal();
    frame.resize(1000, 700);
    QApplication::setActiveWindow(&frame);
    const std::string page = studio.app->HelpDirectory() + "index.html";
    ASSERT_TRUE(QFileInfo(QString::fromStdString(page)).isFile()) << page;

    // Twice: the message says it each time, and OK is all it asks.
    for (int round = 0; round < 2; ++round) {
        QString text;
        DialogAnswerer answerer({NoteText(text, round == 0 ? ClickButton("OK") : PressKey(Qt::Key_Return))});
        QMenu* help = OpenBarMenu(frame, "&Help");
        ASSERT_NE(help, nullptr);
        ASSERT_TRUE(ClickItem(help, "&Contents..."));
        ASSERT_TRUE(answerer.WaitUntilAnswered());
        EXPECT_EQ(answerer.Titles(), std::vector<std::string>{"Quom"});
        EXPECT_EQ(text.toStdString(), "Can't start web browser\n" + page);
    }
    EXPECT_EQ(studio.pagesOpened, (std::vector<std::string>{page, page}));
    EXPECT_TRUE(StudioGoesOn(*studio.app));
    EXPECT_TRUE(CloseStudio(*studio.app));
}

}  // namespace
