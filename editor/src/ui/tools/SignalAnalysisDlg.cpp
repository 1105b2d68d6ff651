/*
 * Draws an oscilloscope trace and a spectrum of held band peaks for one machine, and keeps at most
 * one such window open. OpenSignalAnalysis rejects any window still tracked in a function-local
 * QPointer. It then creates, shows and records a new modal window that deletes itself. The dialog
 * opens the machine in the session's analysis on construction and closes it in done or the
 * destructor, whichever comes first. Each AnalysisReady change copies the newest samples into the
 * dialog's buffer and redraws. The band peaks live in the session's analysis, so they carry over
 * from one window to the next.
 */
#include "ui/tools/SignalAnalysisDlg.h"

#include "core/analysis/SignalAnalysis.h"
#include "core/session/SongSession.h"

#include <song/Song.h>

#include <QGroupBox>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// 343 x 80 dialog units.
constexpr int DisplayWidth = 514;
constexpr int DisplayHeight = 130;

// The QPointer turns null by itself when its window is deleted, so a window already gone is never
// rejected.
QPointer<CSignalAnalysisDlg>& OpenWindow()
{
    static QPointer<CSignalAnalysisDlg> window;
    return window;
}

}  // namespace

CAnalysisDisplay::CAnalysisDisplay(QWidget* parent) : QWidget(parent)
{
    setFixedSize(DisplayWidth, DisplayHeight);
    // paintEvent fills the whole rectangle black first, so Qt need not clear the background before
    // it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CAnalysisDisplay::SetLine(QVector<QPoint> points)
{
    line = std::move(points);
    update();
}

void CAnalysisDisplay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setPen(QPen(QColor(0, 200, 0), 1));
    // An empty line leaves only the black background.
    if (!line.isEmpty())
        painter.drawPolyline(line.constData(), static_cast<int>(line.size()));
}

CSignalAnalysisDlg::CSignalAnalysisDlg(CSongSession& songSession, CHostMachine* analysed, const std::string& title,
                                       QWidget* parent)
    : QDialog(parent), session(songSession)
{
    setWindowTitle(QString::fromStdString(title));
    auto* layout = new QVBoxLayout(this);
    auto* time = new QGroupBox("Time", this);
    auto* frequency = new QGroupBox("Frequency", this);
    scope = new CAnalysisDisplay(time);
    spectrum = new CAnalysisDisplay(frequency);
    (new QVBoxLayout(time))->addWidget(scope);
    (new QVBoxLayout(frequency))->addWidget(spectrum);
    layout->addWidget(time);
    layout->addWidget(frequency);
    subscription = session.Changes().Subscribe([this](const SongChange& change) { OnChange(change); });
    // With no machine or no song the window opens unregistered: OnChange then ignores every ring,
    // and Unregister does nothing.
    if (analysed && session.HasSong()) {
        session.Analysis().Open(session.Song(), analysed);
        registered = true;
    }
    // The last window's peaks, until the first ring comes.
    Draw(false);
}

CSignalAnalysisDlg::~CSignalAnalysisDlg()
{
    // After done has run, registered is false and this call does nothing.
    Unregister();
    session.Changes().Unsubscribe(subscription);
}

void CSignalAnalysisDlg::Unregister()
{
    if (!registered)
        return;
    registered = false;
    // Without a song, Close is skipped, but registered still drops so no later call tries again.
    if (session.HasSong())
        session.Analysis().Close(session.Song());
}

void CSignalAnalysisDlg::done(int result)
{
    // Nothing is drawn and nothing tapped once the window goes.
    Unregister();
    QDialog::done(result);
}

// The engine itself stops tapping a machine that goes: the window only
// draws the rings it is handed.
void CSignalAnalysisDlg::OnChange(const SongChange& change)
{
    // TakeSamples runs only for a registered window; a false result leaves both pictures as they
    // were.
    if (change.kind == ChangeKind::AnalysisReady && registered && session.Analysis().TakeSamples(samples))
        Draw(true);
}

void CSignalAnalysisDlg::Draw(bool newRing)
{
    if (newRing)
        ++pictures;
    // The scope's x is the point index, one pixel per point, and y comes from ScopeTrace scaled to
    // the display's height.
    const int scopeHeight = analysis::DisplayHeight(scope->height());
    int y[analysis::ScopePoints];
    analysis::ScopeTrace(samples, scopeHeight, y);
    QVector<QPoint> trace;
    trace.reserve(analysis::ScopePoints);
    for (int x = 0; x < analysis::ScopePoints; ++x)
        trace.append(QPoint(x, y[x]));
    scope->SetLine(std::move(trace));

    const int bandsHeight = analysis::DisplayHeight(spectrum->height());
    // The peaks are read from and written to the session's buffer, and only a new ring moves them;
    // Draw(false) redraws them as they stand.
    uint8_t* peaks = session.Analysis().BandPeaks();
    if (newRing)
        analysis::UpdateBandPeaks(samples, bandsHeight, peaks);
    QVector<QPoint> bands;
    bands.reserve(analysis::Bands);
    for (int k = 0; k < analysis::Bands; ++k)
        bands.append(QPoint(2 * k, bandsHeight - 1 - peaks[k]));
    spectrum->SetLine(std::move(bands));
}

CSignalAnalysisDlg* OpenSignalAnalysis(CSongSession& session, CHostMachine* machine, const std::string& title,
                                       QWidget* parent)
{
    QPointer<CSignalAnalysisDlg>& open = OpenWindow();
    // reject runs done, which closes the old window's tap before the new window opens its own.
    if (open)
        open->reject();
    auto* window = new CSignalAnalysisDlg(session, machine, title, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(true);
    window->show();
    open = window;
    return window;
}
