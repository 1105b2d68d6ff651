/*
 * Windows the session's hard disk recorder, which it holds by reference and does not own. Buttons
 * and the automatic box call straight into the recorder, and each action then calls UpdateDisplay.
 * UpdateDisplay mirrors the recorder's automatic flag into the box and rewrites the time and size
 * only when the frame count has moved. ShowFile enables Rec and Stop only once an output file is
 * chosen. The recorder is stopped by the destructor, by reject and before a new output file is
 * picked.
 */
#include "ui/tools/HardDiskRecorderDlg.h"

#include "core/prompts/UserPrompts.h"
#include "core/recorder/HardDiskRecorder.h"
#include "core/session/SongSession.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

CHardDiskRecorderDlg::CHardDiskRecorderDlg(CSongSession& songSession, IUserPrompts& userPrompts, QWidget* parent)
    : QDialog(parent), session(songSession), recorder(songSession.Recorder()), prompts(userPrompts)
{
    setWindowTitle("Hard Disk Recorder");
    setAttribute(Qt::WA_DeleteOnClose);
    // 167 x 63 dialog units.
    resize(250, 102);
    output = new QPushButton("Output", this);
    output->setObjectName("Output");
    rec = new QPushButton("&Rec", this);
    stop = new QPushButton("&Stop", this);
    autoBox = new QCheckBox("&Auto start/stop", this);
    timeText = new QLabel(this);
    sizeText = new QLabel(this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(output, 0, 0, 1, 4);
    grid->addWidget(rec, 1, 0, 1, 2);
    grid->addWidget(stop, 1, 2, 1, 2);
    grid->addWidget(new QLabel("Time:", this), 2, 0);
    grid->addWidget(timeText, 2, 1);
    grid->addWidget(new QLabel("Size:", this), 2, 2);
    grid->addWidget(sizeText, 2, 3);
    grid->addWidget(autoBox, 3, 0, 1, 4);
    // Buttons that stay put when Enter is pressed.
    for (QPushButton* button : {output, rec, stop})
        button->setAutoDefault(false);

    connect(output, &QPushButton::clicked, this, [this] { OnOutput(); });
    connect(rec, &QPushButton::clicked, this, [this] { StartIfReady(); });
    connect(stop, &QPushButton::clicked, this, [this] { Stop(); });
    // UpdateDisplay sets the box with this signal blocked, so mirroring the recorder never writes
    // back into it.
    connect(autoBox, &QCheckBox::toggled, this, [this](bool on) { recorder.SetAutomatic(on); });
    // This follows the connect, so a changed state emits toggled, which only hands the recorder
    // its own value again.
    autoBox->setChecked(recorder.Automatic());
    ShowFile();
}

CHardDiskRecorderDlg::~CHardDiskRecorderDlg() { recorder.Stop(); }

void CHardDiskRecorderDlg::ShowFile()
{
    // An empty path means no file is chosen yet: the button asks for one, and Rec and Stop stay
    // disabled.
    const bool chosen = !recorder.OutputFile().empty();
    output->setText(chosen ? QString::fromStdString(recorder.OutputFile()) : QString("Save As..."));
    rec->setEnabled(chosen);
    stop->setEnabled(chosen);
    if (chosen) {
        // No uint32_t count equals -1 once widened to long long, so the next UpdateDisplay writes
        // both texts even for a count of 0.
        lastShown = -1;
        UpdateDisplay();
    }
}

void CHardDiskRecorderDlg::OnOutput()
{
    // The recording stops before the file dialog opens. If the dialog is cancelled and returns an
    // empty path, the old file stays chosen and the recording stays stopped.
    Stop();
    const std::string path = prompts.SaveFileName("Save As", WaveFilter, "wav");
    if (path.empty())
        return;
    recorder.SetOutputFile(path);
    ShowFile();
}

void CHardDiskRecorderDlg::StartIfReady()
{
    // The recorder decides whether it can start, using the session's sample rate at the moment of
    // the press; the display is refreshed either way.
    recorder.StartIfReady(session.SampleRate());
    UpdateDisplay();
}

void CHardDiskRecorderDlg::Stop()
{
    recorder.Stop();
    UpdateDisplay();
}

bool CHardDiskRecorderDlg::Automatic() const { return recorder.Automatic(); }

void CHardDiskRecorderDlg::UpdateDisplay()
{
    // (The session's pump polls the recorder; this only shows it.)
    if (autoBox->isChecked() != recorder.Automatic()) {
        QSignalBlocker quiet(autoBox);
        autoBox->setChecked(recorder.Automatic());
    }
    const uint32_t frames = recorder.FramesWritten();
    // A count that has not moved leaves the labels untouched.
    if (frames == lastShown)
        return;
    lastShown = frames;
    // Both texts of the one count: the driver's thread moves it on meanwhile.
    timeText->setText(QString::fromStdString(RecordedTimeText(frames, recorder.SampleRate())));
    sizeText->setText(QString::fromStdString(RecordedSizeText(frames)));
}

void CHardDiskRecorderDlg::reject()
{
    // The recording is stopped before the base class closes the window, which deletes it because
    // of WA_DeleteOnClose.
    recorder.Stop();
    QDialog::reject();
}
