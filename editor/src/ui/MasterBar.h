// The master bar: the master volume slider with the two level meters, and
// the BPM and TPB edits with their up-down buttons.
#pragma once

#include <QWidget>

#include <functional>

class CLevelMeter;
class QLineEdit;
class QSlider;

class CTempoEdit;

class CMasterBar : public QWidget {
public:
    explicit CMasterBar(QWidget* parent = nullptr);

    QSlider* Slider() const { return slider; }
    CLevelMeter* LeftMeter() const { return left; }
    CLevelMeter* RightMeter() const { return right; }
    QLineEdit* BpmEdit() const;
    QLineEdit* TpbEdit() const;
    // The tempo that plays. An edit whose text already means that value
    // (a clamped "1000", say) keeps its text as typed.
    void ShowTempo(int bpm, int tpb);

    // Called with the clamped value when an edit is committed: on leaving
    // the field or on a press of its up-down buttons.
    std::function<void(int)> onBpmCommitted;
    std::function<void(int)> onTpbCommitted;

private:
    QSlider* slider;
    CLevelMeter* left;
    CLevelMeter* right;
    CTempoEdit* bpm;
    CTempoEdit* tpb;
};
