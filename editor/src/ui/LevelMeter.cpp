/*
 * Paints a fixed-size meter bar. LayoutLevelMeter turns the width and peak into a fill length plus
 * green and yellow bounds. The fill is split at those bounds into green, yellow and red, and the
 * rest is black. SetPeak repaints only when the value changes.
 */
#include "ui/LevelMeter.h"

#include "core/MasterBarMath.h"

#include <QPainter>

#include <algorithm>

CLevelMeter::CLevelMeter(QWidget* parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CLevelMeter::SetPeak(int value)
{
    if (value == peak)
        return;
    peak = value;
    update();
}

void CLevelMeter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    MeterLayout m = LayoutLevelMeter(w, peak);
    auto span = [&](int from, int to, QColor colour) {
        if (to > from)
            painter.fillRect(from, 0, to - from, h, colour);
    };
    if (m.fill >= 1)
        span(0, std::min(m.fill, m.green), QColor(0, 255, 0));
    if (m.fill > m.green)
        span(m.green, std::min(m.fill, m.yellow), QColor(255, 255, 0));
    if (m.fill > m.yellow)
        span(m.yellow, m.fill, QColor(255, 0, 0));
    // The fill is clamped at 0, so a negative fill still blacks out the whole width.
    span(std::max(m.fill, 0), w, Qt::black);
}
