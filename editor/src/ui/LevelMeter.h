// One of the master bar's two level meters: green, yellow and red parts
// for the last peak handed to it, black beyond.
#pragma once

#include <QWidget>

class CLevelMeter : public QWidget {
public:
    explicit CLevelMeter(QWidget* parent = nullptr);

    void SetPeak(int peak);
    int Peak() const { return peak; }
    QSize sizeHint() const override { return {135, 5}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int peak = 0;
};
