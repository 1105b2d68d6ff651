/*
 * A top-level window around a read-only, unwrapped, fixed-font text view. Text is always appended
 * at the document's end, and the view then scrolls down to it.
 */
#include "gui/LogWindow.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

namespace m2quom {

LogWindow::LogWindow(const QString& title, QRect geometry, QWidget* owner)
    : QWidget(owner, Qt::Window), view_(new QPlainTextEdit(this)) {
    setWindowTitle(title);
    setObjectName("logWindow");
    view_->setReadOnly(true);
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setMaximumBlockCount(200000); // a verbose listing stays bounded
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // Sizes from the options file are the user's: keep the window usable.
    setGeometry(geometry.x(), geometry.y(), std::clamp(geometry.width(), 200, 4000),
                std::clamp(geometry.height(), 100, 4000));
}

void LogWindow::newLine() { appendText(QStringLiteral("\n")); }

void LogWindow::appendText(const QString& text) {
    // A fresh cursor moved to End appends there wherever the user has clicked or selected in the
    // view.
    QTextCursor cursor(view_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    // The scroll bar is then pinned to its maximum so the newest text stays in sight.
    view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum());
}

QString LogWindow::text() const { return view_->toPlainText(); }

} // namespace m2quom
