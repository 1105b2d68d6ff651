/*
 * Builds the About box: the studio picture scaled down, lines of text that can be selected, and an
 * OK button that closes the dialog.
 */
#include "ui/startup/AboutDlg.h"

#include "ui/startup/SplashWindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("About Quom");
    auto* layout = new QVBoxLayout(this);
    auto* picture = new QLabel(this);
    // scaledToWidth keeps the aspect ratio: 515 x 158 becomes 340 x 104.
    picture->setPixmap(CSplashWindow::Picture().scaledToWidth(340, Qt::SmoothTransformation));
    layout->addWidget(picture);
    for (const char* line : {"quom - version1.0 ", "Many thanks to people who have helped.",
                             "Machines, patterns and sequences; songs that play, record and travel.",
                             "The Vantrel Tracker machine ships with the studio.", "http://quom.vantrel.example/"}) {
        auto* text = new QLabel(line, this);
        // Selectable with the mouse, so the text can be copied.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(text);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
