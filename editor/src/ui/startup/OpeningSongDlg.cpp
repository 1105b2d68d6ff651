/*
 * Makes the loading window at a fixed size and paints it straight away. SetText repaints it
 * immediately for each new line. WaitUntilShown waits for exposure by running events.
 */
#include "ui/startup/OpeningSongDlg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QVBoxLayout>
#include <QWindow>

COpeningSongDlg::COpeningSongDlg(const QString& caption, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(caption);
    setObjectName("OpeningSong");
    // 186 x 21 dialog units.
    setFixedSize(279, 34);
    text = new QLabel(this);
    text->setObjectName("OpeningSongText");
    (new QVBoxLayout(this))->addWidget(text);
    // Shown and painted inside the constructor, before the caller goes on.
    show();
    repaint();
}

void COpeningSongDlg::WaitUntilShown()
{
    QElapsedTimer waited;
    waited.start();
    // The bound is 500 ms, with up to 10 ms of events each turn and no user input.
    while (!(windowHandle() && windowHandle()->isExposed()) && waited.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    repaint();
}

void COpeningSongDlg::SetText(const QString& line)
{
    text->setText(line);
    // repaint(), not update(): it paints now, with no event loop.
    repaint();
}

QString COpeningSongDlg::Text() const { return text->text(); }
