// The log window of a run: a read-only text area that the run's log draws
// into, line by line.
#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace m2quom {

class LogWindow : public QWidget {
    Q_OBJECT
public:
    LogWindow(const QString& title, QRect geometry, QWidget* owner);

    void newLine();
    void appendText(const QString& text);
    QString text() const;

private:
    QPlainTextEdit* view_;
};

} // namespace m2quom
