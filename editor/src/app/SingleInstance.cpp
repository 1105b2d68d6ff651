#include "app/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// One request a line: "open <percent-encoded path>" or "raise"; the studio
// answers "ok".
constexpr char OpenWord[] = "open ";
constexpr char RaiseWord[] = "raise";
// Enough for a studio that is busy loading a song to take the request; a
// request it has not answered by then still waits in the socket for it.
constexpr int AnswerWaitMs = 10000;
// A local socket connects at once or not at all.
constexpr int ConnectWaitMs = 2000;
// How often a request that waits for a modal window looks again.
constexpr int ModalRetryMs = 250;
// Longer lines are no request of ours.
constexpr qint64 MaxRequestBytes = 64 * 1024;

QString DisplayOfPlatform()
{
    const QString platform = QApplication::platformName();
    if (platform.startsWith("wayland"))
        return "wayland-" + qEnvironmentVariable("WAYLAND_DISPLAY", "wayland-0");
    if (platform == "xcb")
        return "x" + qEnvironmentVariable("DISPLAY");
    return platform;
}

}  // namespace

QString CSingleInstance::NameFor(const QString& runtimeFolder, unsigned uid, const QString& display)
{
    QString key = display;
    for (QChar& c : key)
        if (!c.isLetterOrNumber() && c != '-' && c != '.')
            c = '_';
    return QDir::cleanPath(runtimeFolder) + QString("/quom-%1-%2.socket").arg(uid).arg(key);
}

QString CSingleInstance::DefaultName()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return NameFor(runtime, static_cast<unsigned>(::getuid()), DisplayOfPlatform());
}

CSingleInstance::CSingleInstance(QString name) : name(std::move(name))
{
    retry.setSingleShot(true);
    retry.setInterval(ModalRetryMs);
    connect(&retry, &QTimer::timeout, this, [this] { Deliver(); });
}

CSingleInstance::~CSingleInstance()
{
    // The socket file goes with the server.
    delete server;
}

bool CSingleInstance::HandOver(const QString& path)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(ConnectWaitMs))
        return false;
    // Percent-encoded: a path may hold line breaks and trailing blanks.
    const QByteArray request =
        (path.isEmpty() ? QByteArray(RaiseWord) : OpenWord + path.toUtf8().toPercentEncoding("/")) + '\n';
    socket.write(request);
    if (!socket.waitForBytesWritten(ConnectWaitMs))
        return false;
    // Written is handed over: the answer only says the studio has it.
    socket.waitForReadyRead(AnswerWaitMs);
    socket.disconnectFromServer();
    return true;
}

bool CSingleInstance::Listening() const { return server && server->isListening(); }

bool CSingleInstance::Listen()
{
    if (Listening())
        return true;
    if (!server) {
        server = new QLocalServer(this);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server, &QLocalServer::newConnection, this, [this] { OnConnection(); });
    }
    // A studio that answers keeps the socket; a file that nobody answers
    // on was left by one that died. (Listening would not tell the two
    // apart: the server puts its socket in place over any file there.)
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(ConnectWaitMs)) {
        probe.abort();
        return false;
    }
    QLocalServer::removeServer(name);
    return server->listen(name);
}

void CSingleInstance::SetHandler(std::function<void(const QString& path)> newHandler)
{
    handler = std::move(newHandler);
    if (handler && !pending.isEmpty())
        QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection);
}

void CSingleInstance::OnConnection()
{
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequests(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // What came before the connection was taken.
        ReadRequests(socket);
    }
}

void CSingleInstance::ReadRequests(QLocalSocket* socket)
{
    bool took = false;
    while (socket->canReadLine()) {
        QByteArray line = socket->readLine(MaxRequestBytes);
        if (line.endsWith('\n'))
            line.chop(1);
        if (line == RaiseWord) {
            pending.append(QString());
            took = true;
        } else if (line.startsWith(OpenWord) && line.size() > qsizetype(sizeof(OpenWord) - 1)) {
            pending.append(QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(sizeof(OpenWord) - 1))));
            took = true;
        }
    }
    if (!socket->canReadLine() && socket->bytesAvailable() > MaxRequestBytes) {
        socket->abort();
        return;
    }
    if (took) {
        socket->write("ok\n");
        socket->flush();
        // Run from the event loop: a request may ask questions, and this
        // socket may be gone by then.
        QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection);
    }
}

void CSingleInstance::Deliver()
{
    // A request's questions run the event loop; later requests wait for it.
    if (delivering)
        return;
    // As File Open, not while a modal window is up: the request waits for
    // it to close.
    if (QApplication::activeModalWidget()) {
        if (!retry.isActive())
            retry.start();
        return;
    }
    delivering = true;
    while (handler && !pending.isEmpty()) {
        const QString path = pending.takeFirst();
        // A copy: the handler may be replaced while it runs.
        auto take = handler;
        take(path);
    }
    delivering = false;
}
