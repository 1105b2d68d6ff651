// The time bar: elapsed, current and loop times.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

class CTimeBar : public QWidget {
public:
    explicit CTimeBar(QWidget* parent = nullptr);

    // Times in minutes; repaints when a text changes.
    void SetTimes(float elapsed, float current, float loop);
    const QString& Text(int index) const { return texts[index]; }
    QSize sizeHint() const override { return {16 + 3 * step, 31}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont font;
    int step = 100;
    QString texts[3];
};
