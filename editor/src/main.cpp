#include "app/QuomApp.h"
#include "app/SingleInstance.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName("Vantrel");
    QApplication::setApplicationName("Quom");
    // A studio already running for this user and display takes the song
    // (or only comes to the front): a second one would fight it for the
    // audio device and the MIDI ports.
    const QString song = SongArgument(QApplication::arguments());
    CSingleInstance instance(CSingleInstance::DefaultName());
    if (instance.HandOver(song.isEmpty() ? QString() : QFileInfo(song).absoluteFilePath()))
        return 0;
    // Before start-up: a song opened meanwhile waits for it to finish.
    instance.Listen();
    CQuomApp app;
    if (!app.InitInstance(QApplication::arguments()))
        return app.StartFailureExitCode();
    instance.SetHandler([&app](const QString& path) { app.OnShellOpen(path.toStdString()); });
    int result = QApplication::exec();
    instance.SetHandler(nullptr);
    app.ExitInstance();
    return result;
}
