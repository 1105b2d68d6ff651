// m2quom: the module converter's program, one dialog.
#include "core/ConversionSteps.h"
#include "core/ConverterPaths.h"
#include "gui/ConverterDialog.h"

#include <QApplication>
#include <clocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Qt takes the user's locale; the options file, the number edits and the
    // log always write and read numbers with a decimal point.
    std::setlocale(LC_NUMERIC, "C");

    auto steps = m2quom::makeConversionSteps();
    m2quom::ConverterDialog dialog(m2quom::ConverterPaths::forProgram(), *steps, m2quom::DialogPorts::desktop());
    dialog.exec();
    return 0;
}
