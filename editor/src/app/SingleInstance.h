// One studio per user and display. A later start hands the song it was
// given (or, without one, only the wish to be seen) to the studio already
// running, through a local socket in the user's runtime folder, and ends.
// User-interface thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QLocalServer;
class QLocalSocket;

class CSingleInstance : public QObject {
public:
    // The socket of this user and display (after the application object
    // exists: the display is the platform's).
    static QString DefaultName();
    static QString NameFor(const QString& runtimeFolder, unsigned uid, const QString& display);

    explicit CSingleInstance(QString name);
    ~CSingleInstance() override;

    // True when a running studio took the request: the caller ends. An
    // empty path only asks it to come to the front. False when none runs.
    bool HandOver(const QString& path);
    // Listens for later starts. A socket left by a studio that died is
    // removed first; false when another studio answers on it, or it could
    // not be made (the studio then runs on its own).
    bool Listen();
    bool Listening() const;
    // Who takes each request (a path, or empty: come to the front), one at
    // a time from the event loop and never while a modal window is up.
    // Requests that came before are kept and delivered once a handler is set.
    void SetHandler(std::function<void(const QString& path)> handler);

    const QString& Name() const { return name; }

private:
    void OnConnection();
    void ReadRequests(QLocalSocket* socket);
    void Deliver();

    QString name;
    QLocalServer* server = nullptr;
    std::function<void(const QString&)> handler;
    QStringList pending;
    QTimer retry;
    bool delivering = false;
};
