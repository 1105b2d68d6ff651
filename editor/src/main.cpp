#include "app/QuomApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName("Vantrel");
    QApplication::setApplicationName("Quom");
    CQuomApp app;
    if (!app.InitInstance(QApplication::arguments()))
        return 1;
    int result = QApplication::exec();
    app.ExitInstance();
    return result;
}
