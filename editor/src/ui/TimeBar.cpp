/*
 * Draws three time texts in fixed-width columns; SetTimes formats them and repaints only when a
 * text changes.
 */
#include "ui/TimeBar.h"

#include "core/MasterBarMath.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

CTimeBar::CTimeBar(QWidget* parent) : QWidget(parent), font("Arial")
{
    font.setPointSize(8);
    // The texts stand 100 pixels apart, or wider when the font that stands
    // in for Arial needs more.
    step = std::max(100, QFontMetrics(font).horizontalAdvance("Current 00:00:00:0 ") + 4);
    setMinimumSize(sizeHint());
    SetTimes(0.0f, 0.0f, 0.0f);
}

void CTimeBar::SetTimes(float elapsed, float current, float loop)
{
    QString next[3] = {QString::fromStdString(FormatTime("Elapsed", elapsed)),
                       QString::fromStdString(FormatTime("Current", current)),
                       QString::fromStdString(FormatTime("Loop", loop))};
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        // The main window calls this on every timer tick, so an unchanged text triggers no
        // repaint.
        changed |= next[i] != texts[i];
        texts[i] = next[i];
    }
    if (changed)
        update();
}

void CTimeBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setFont(font);
    for (int i = 0; i < 3; ++i)
        painter.drawText(QRect(16 + step * i, 0, step, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         texts[i]);
}
