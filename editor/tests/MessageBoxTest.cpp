// The studio's message boxes as the user sees them: each shows its text
// under its caption with the icon that fits, and OK closes it.
#include "MenuTestSupport.h"
#include "TestApp.h"

#include "app/UserPrompts.h"

#include <registry/MachineTypeRegistry.h>

#include <QMessageBox>

#include <gtest/gtest.h>

namespace {

TEST(MessageBoxes, WarningsShowTheExclamationAndTheRestInform)
{
    TestQtApplication();
    struct Case {
        const char* text;
        const char* caption;
        QMessageBox::Icon icon;
    };
    // The first caption comes from WarningCaption and the other two are literals; each case checks
    // the icon that the prompts pick for that text and caption.
    const Case cases[] = {
        {"Version mismatch - Old Probe: 11, Quom: 12", WarningCaption, QMessageBox::Warning},
        {"Can't paste here", "Poo", QMessageBox::Warning},
        {"RemoveMachine failed", "Quom", QMessageBox::Information},
    };
    CWidgetPrompts prompts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // A fresh answerer per case is made before Message, so its timer is running inside the
        // box's own event loop; the Then step copies what the box shows before OK closes it.
        DialogAnswerer answerer({Then(
            [&](QWidget* dialog) {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                ASSERT_NE(box, nullptr);
                title = box->windowTitle();
                text = box->text();
                icon = box->icon();
            },
            ClickButton("OK"))});
        prompts.Message(c.text, c.caption);
        // Checked as soon as Message returns, with no waiting, so the answer must already have
        // been given.
        EXPECT_TRUE(answerer.AllAnswered());
        EXPECT_EQ(title.toStdString(), c.caption);
        EXPECT_EQ(text.toStdString(), c.text);
        EXPECT_EQ(icon, c.icon);
    }
}

}  // namespace
