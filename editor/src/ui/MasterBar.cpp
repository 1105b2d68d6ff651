/*
 * Builds the master bar: a column holding the left meter, the master volume slider and the right
 * meter, followed by the BPM and TPB edits. Each edit is a CTempoEdit that parses and clamps its
 * value from its text every time the value is read. Leaving the field or pressing an arrow commits
 * that value to onBpmCommitted or onTpbCommitted. ShowTempo goes the other way: it writes the
 * playing tempo back into the edits without committing it.
 */
#include "ui/MasterBar.h"

#include "core/MasterBarMath.h"
#include "ui/LevelMeter.h"

#include <player/PlayerTiming.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

// An edit of an integer with up and down buttons. The text is taken as
// typed (leading digits, clamped) and is not rewritten when it is clamped.
class CTempoEdit : public QWidget {
public:
    CTempoEdit(const QString& label, int lo, int hi, int initial, QWidget* parent)
        : QWidget(parent), lo(lo), hi(hi)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        row->addWidget(new QLabel(label, this));
        edit = new QLineEdit(QString::number(initial), this);
        edit->setFixedWidth(36);
        // Focus-out reaches eventFilter, which commits. Commits happen only there and on the arrow
        // buttons, not on Enter or on each keystroke.
        edit->installEventFilter(this);
        row->addWidget(edit);
        auto* buttons = new QVBoxLayout;
        buttons->setSpacing(0);
        for (int step : {1, -1}) {
            auto* button = new QToolButton(this);
            button->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
            button->setFixedSize(14, 10);
            // Auto-repeat makes a held arrow step and commit again and again.
            button->setAutoRepeat(true);
            connect(button, &QToolButton::clicked, this, [this, step] { Step(step); });
            buttons->addWidget(button);
        }
        row->addLayout(buttons);
    }

    QLineEdit* edit;
    std::function<void(int)> committed;

    void Show(int value)
    {
        // Setting the text here does not commit, because commits come only from focus-out and the
        // buttons.
        if (Value() != value)
            edit->setText(QString::number(value));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == edit && event->type() == QEvent::FocusOut)
            Commit();
        return QWidget::eventFilter(watched, event);
    }

private:
    int Value() const { return ParseTempoText(edit->text().toStdString(), lo, hi); }
    void Commit()
    {
        if (committed)
            committed(Value());
    }
    // The buttons set the number and commit it at once, so what is shown
    // is what plays.
    void Step(int step)
    {
        // At the limit the value stays put; for example, pressing up at hi gives hi again, and
        // that unchanged value is still committed.
        int value = std::clamp(Value() + step, lo, hi);
        edit->setText(QString::number(value));
        Commit();
    }

    int lo;
    int hi;
};

CMasterBar::CMasterBar(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 1, 4, 1);
    auto* volume = new QVBoxLayout;
    volume->setSpacing(0);
    left = new CLevelMeter(this);
    slider = new QSlider(Qt::Horizontal, this);
    // The main window reads attenuation as MasterSliderMax minus the position, so starting at the
    // maximum means no attenuation.
    slider->setRange(0, MasterSliderMax);
    slider->setValue(MasterSliderMax);
    slider->setSingleStep(8);
    slider->setPageStep(64);
    slider->setTickPosition(QSlider::NoTicks);
    slider->setFixedWidth(135);
    slider->setToolTip("Master volume");
    right = new CLevelMeter(this);
    volume->addWidget(left);
    volume->addWidget(slider);
    volume->addWidget(right);
    row->addLayout(volume);
    bpm = new CTempoEdit("BPM:", MinBeatsPerMinute, MaxTypedBeatsPerMinute, DefaultBeatsPerMinute, this);
    tpb = new CTempoEdit("TPB:", MinTicksPerBeat, MaxTicksPerBeat, DefaultTicksPerBeat, this);
    // The owner assigns onBpmCommitted and onTpbCommitted after construction, so each is checked
    // first; a commit made while the callback is unset is dropped.
    bpm->committed = [this](int v) {
        if (onBpmCommitted)
            onBpmCommitted(v);
    };
    tpb->committed = [this](int v) {
        if (onTpbCommitted)
            onTpbCommitted(v);
    };
    row->addWidget(bpm);
    row->addWidget(tpb);
}

QLineEdit* CMasterBar::BpmEdit() const { return bpm->edit; }

void CMasterBar::ShowTempo(int beatsPerMinute, int ticksPerBeat)
{
    bpm->Show(beatsPerMinute);
    tpb->Show(ticksPerBeat);
}
QLineEdit* CMasterBar::TpbEdit() const { return tpb->edit; }
