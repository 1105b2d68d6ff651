// The signal analysis window: an oscilloscope of the last 1024 samples of a
// machine's output and a 256-band spectrum whose held peaks fall slowly.
// The session's analysis tap hands it each full ring through the change
// stream; the pictures are made once per ring here, on the user-interface
// thread, and painting only draws them. At most one window is open: it is
// modal to the application while it shows.
#pragma once

#include "core/analysis/AnalysisMath.h"

#include <QDialog>
#include <QWidget>

#include <string>

class CHostMachine;
class CSongSession;
struct SongChange;

// One of the two displays: black, with a green line through its points.
class CAnalysisDisplay : public QWidget {
public:
    explicit CAnalysisDisplay(QWidget* parent = nullptr);
    // The points of the line (x, y), in pixels.
    void SetLine(QVector<QPoint> points);
    const QVector<QPoint>& Line() const { return line; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVector<QPoint> line;
};

class CSignalAnalysisDlg : public QDialog {
    // Its own meta-object, so that findChildren and qobject_cast tell it
    // from other dialogs.
    Q_OBJECT

public:
    // Taps machine (of the session's song) until the window goes.
    CSignalAnalysisDlg(CSongSession& session, CHostMachine* machine, const std::string& title,
                       QWidget* parent = nullptr);
    ~CSignalAnalysisDlg() override;

    CAnalysisDisplay* Scope() const { return scope; }
    CAnalysisDisplay* Spectrum() const { return spectrum; }
    // The rings drawn so far.
    int Pictures() const { return pictures; }

protected:
    void done(int result) override;

private:
    void OnChange(const SongChange& change);
    // The pictures; a new ring also moves the band peaks.
    void Draw(bool newRing);
    void Unregister();

    CSongSession& session;
    CAnalysisDisplay* scope;
    CAnalysisDisplay* spectrum;
    int subscription = 0;
    bool registered = false;
    int pictures = 0;
    float samples[analysis::Samples] = {};
};

// Opens the window for machine with the title the caller chose ("Signal
// Analysis (Master)", "Signal Analysis (Source -> Destination)"), closing
// one that is open; the window deletes itself when closed.
CSignalAnalysisDlg* OpenSignalAnalysis(CSongSession& session, CHostMachine* machine, const std::string& title,
                                       QWidget* parent);
