// Preloaded into the installed converter by scripts/check-install. It types
// QUOM_CHECK_INPUT and QUOM_CHECK_OUTPUT into the dialog's file fields,
// presses Convert and waits for the run's final message: "Conversion
// finished!" closes the dialog (and so the program), any other message or
// none in time ends the program with exit code 3.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int TimeAllowedMs = 60000;

[[noreturn]] void Fail(const QString& why) {
    std::fprintf(stderr, "converter check: %s\n", qPrintable(why));
    std::fflush(stderr);
    std::_Exit(3);
}

void Step() {
    static QElapsedTimer clock;
    static bool started = false;
    static bool finished = false;
    if (!clock.isValid())
        clock.start();
    if (clock.elapsed() > TimeAllowedMs)
        Fail(started ? "the run gave no final message" : "no converter dialog");
    QDialog* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            if (box->text() != "Conversion finished!")
                Fail("the converter said: " + box->text());
            std::fprintf(stderr, "converter check: %s\n", qPrintable(box->text()));
            std::fflush(stderr);
            box->accept();
            finished = true;
            return;
        }
        if (widget->objectName() == "DIALOG_1" && widget->isVisible())
            dialog = qobject_cast<QDialog*>(widget);
    }
    if (!dialog)
        return;
    if (finished) {
        dialog->reject();  // Quit: the program ends
        return;
    }
    if (started)
        return;
    auto* input = dialog->findChild<QLineEdit*>("id110");
    auto* output = dialog->findChild<QLineEdit*>("id111");
    auto* convert = dialog->findChild<QAbstractButton*>("id302");
    if (!input || !output || !convert)
        Fail("the dialog has no file fields or Convert button");
    input->setText(QString::fromLocal8Bit(qgetenv("QUOM_CHECK_INPUT")));
    output->setText(QString::fromLocal8Bit(qgetenv("QUOM_CHECK_OUTPUT")));
    started = true;
    convert->click();
}

void startChecking() {
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] { Step(); });
    timer->start(50);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startChecking)
