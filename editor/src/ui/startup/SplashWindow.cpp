#include "ui/startup/SplashWindow.h"

#include "ui/startup/PaintAtOnce.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRadialGradient>
#include <QScreen>

namespace {

bool enabled = false;
QPointer<CSplashWindow> splash;
std::function<void(const QString&)> statusWatcher;

constexpr int Width = 515;
constexpr int Height = 158;
// Where the step is written, centred.
const QRect StatusArea(59, 115, 452 - 59, 145 - 115);

}  // namespace

void CSplashWindow::EnableSplash(bool enable) { enabled = enable; }

CSplashWindow* CSplashWindow::Current() { return splash; }

void CSplashWindow::ShowSplash(QWidget* owner)
{
    if (!enabled || splash)
        return;
    QPixmap picture = Picture();
    if (picture.isNull())
        return;
    splash = new CSplashWindow(owner);
    splash->picture = picture;
    splash->show();
    PaintAtOnce(*splash);
}

void CSplashWindow::SetStatus(const QString& text)
{
    if (!splash)
        return;
    splash->status = text;
    // Above the main window, which may have been shown since (without a
    // window manager that keeps a splash on top, the last one shown is).
    splash->raise();
    PaintAtOnce(*splash);
    // (Waiting for the paint runs timers: the splash's own may have ended it.)
    if (splash && statusWatcher)
        statusWatcher(text);
}

void CSplashWindow::WatchStatus(std::function<void(const QString& text)> watcher) { statusWatcher = std::move(watcher); }

void CSplashWindow::HideSplash()
{
    if (!splash)
        return;
    // Gone at once for everyone; the object itself goes when the event in
    // hand (perhaps the press that hides it) is done.
    CSplashWindow* window = splash;
    splash.clear();
    qApp->removeEventFilter(window);
    window->timeout.stop();
    window->hide();
    window->deleteLater();
    if (window->owner)
        PaintAtOnce(*window->owner);
}

CSplashWindow::CSplashWindow(QWidget* ownerWindow)
    : QWidget(ownerWindow, Qt::SplashScreen | Qt::FramelessWindowHint), owner(ownerWindow)
{
    setObjectName("Splash");
    setFixedSize(Width, Height);
    setCursor(Qt::ArrowCursor);
    // Centred on the screen's work area: the main window is not shown yet.
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, this, [] { HideSplash(); });
    timeout.start(TimeoutMs);
    qApp->installEventFilter(this);
}

CSplashWindow::~CSplashWindow()
{
    qApp->removeEventFilter(this);
    if (splash == this)
        splash.clear();
}

bool CSplashWindow::eventFilter(QObject* watched, QEvent* event)
{
    bool press = event->type() == QEvent::KeyPress;
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::NonClientAreaMouseButtonPress) {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        press = button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
    }
    if (!press || splash != this)
        return QWidget::eventFilter(watched, event);
    // The first press anywhere only takes the splash away.
    HideSplash();
    return true;
}

void CSplashWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture);
    painter.setPen(Qt::white);
    painter.drawText(StatusArea, Qt::AlignCenter | Qt::TextSingleLine, status);
}

QPixmap CSplashWindow::Picture()
{
    QPixmap picture(Width, Height);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, Height);
    sky.setColorAt(0.0, QColor(18, 28, 58));
    sky.setColorAt(1.0, QColor(6, 10, 24));
    painter.fillRect(picture.rect(), sky);

    // A small machine graph: generators and an effect feeding the master.
    const QPointF master(440, 62);
    const QPointF effect(330, 40);
    const QPointF sources[] = {{230, 22}, {250, 78}, {345, 96}};
    painter.setPen(QPen(QColor(120, 170, 255, 170), 1.5));
    painter.drawLine(sources[0], effect);
    painter.drawLine(sources[1], effect);
    painter.drawLine(effect, master);
    painter.drawLine(sources[2], master);
    auto machine = [&painter](QPointF at, QColor colour) {
        QRadialGradient glow(at, 16);
        glow.setColorAt(0.0, colour.lighter(160));
        glow.setColorAt(1.0, colour);
        painter.setBrush(glow);
        painter.setPen(QPen(colour.darker(150), 1));
        painter.drawEllipse(at, 11, 11);
    };
    for (QPointF at : sources)
        machine(at, QColor(70, 130, 230));
    machine(effect, QColor(200, 120, 60));
    machine(master, QColor(230, 200, 80));

    QFont title("Sans", 34, QFont::Bold);
    painter.setFont(title);
    painter.setPen(QColor(235, 240, 255));
    painter.drawText(QRect(24, 14, 200, 54), Qt::AlignLeft | Qt::AlignVCenter, "Quom");
    QFont line("Sans", 10);
    painter.setFont(line);
    painter.setPen(QColor(160, 180, 220));
    painter.drawText(QRect(26, 66, 220, 20), Qt::AlignLeft | Qt::AlignVCenter, "modular music studio");
    return picture;
}
