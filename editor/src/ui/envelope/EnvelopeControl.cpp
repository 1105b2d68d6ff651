/*
 * A widget that draws a CEnvelopeControlModel's points and passes mouse input to it. The model
 * holds the shape, the play position and the widget size, and maps values to pixels. The widget
 * keeps that size current, repaints after changes and calls onEnvelopeChanged after each user edit
 * the model reports. Points set through SetEnvelope repaint without calling it.
 */
#include "ui/envelope/EnvelopeControl.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

EnvelopePixel PixelOf(const QMouseEvent* event)
{
    // The fractional position is rounded to whole pixels.
    QPoint p = event->position().toPoint();
    return {p.x(), p.y()};
}

}  // namespace

CEnvelope::CEnvelope(QWidget* parent) : QWidget(parent)
{
    // paintEvent fills every pixel with the background first, so Qt need not clear the widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    model.SetSize(width(), height());
}

QColor CEnvelope::BackgroundColour() { return {255, 255, 255}; }
QColor CEnvelope::LineColour() { return {0, 0, 160}; }
QColor CEnvelope::PointColour() { return {0, 0, 0}; }
QColor CEnvelope::SustainColour() { return {220, 0, 0}; }
QColor CEnvelope::PlayMarkColour() { return {0, 170, 0}; }

void CEnvelope::SetEnvelope(const EnvelopeShape& shape)
{
    model.SetEnvelope(shape);
    update();
}

void CEnvelope::SetPlayPosition(int x)
{
    if (model.SetPlayPosition(x))
        update();
}

void CEnvelope::resizeEvent(QResizeEvent* event)
{
    model.SetSize(width(), height());
    QWidget::resizeEvent(event);
}

void CEnvelope::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), BackgroundColour());
    painter.setPen(QColor(224, 224, 224));
    for (int quarter = 1; quarter < 4; ++quarter) {
        // Grid lines fall at a quarter, a half and three quarters of EnvelopeMax on both axes,
        // mapped like the points.
        EnvelopePixel p = model.ToPixel({EnvelopeMax * quarter / 4, EnvelopeMax * quarter / 4});
        painter.drawLine(p.x, 0, p.x, height());
        painter.drawLine(0, p.y, width(), p.y);
    }
    painter.setPen(QColor(160, 160, 160));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    const EnvelopeShape& shape = model.Shape();
    if (shape.sustain >= 0) {
        // A negative sustain index means there is no sustain point.
        EnvelopePixel s = model.ToPixel(shape.points[static_cast<size_t>(shape.sustain)]);
        painter.setPen(QPen(SustainColour(), 1, Qt::DotLine));
        painter.drawLine(s.x, 1, s.x, height() - 2);
    }
    // A single point gets no line, only its marker.
    if (shape.points.size() > 1) {
        QPolygon line;
        for (const EnvelopeXY& point : shape.points) {
            EnvelopePixel p = model.ToPixel(point);
            line << QPoint(p.x, p.y);
        }
        painter.setPen(QPen(LineColour(), 1));
        painter.drawPolyline(line);
    }
    for (size_t i = 0; i < shape.points.size(); ++i) {
        EnvelopePixel p = model.ToPixel(shape.points[i]);
        bool sustain = static_cast<int>(i) == shape.sustain;
        // This is a 5-by-5 square, 2 pixels either side of the point.
        painter.fillRect(p.x - 2, p.y - 2, 5, 5, sustain ? SustainColour() : PointColour());
    }
    if (model.PlayPosition() >= 0) {
        int x = model.PixelX(model.PlayPosition());
        painter.setPen(QPen(PlayMarkColour(), 1));
        painter.drawLine(x, 1, x, height() - 2);
    }
}

void CEnvelope::Changed(bool changed)
{
    // An event that changed nothing neither repaints nor calls the listener. The listener's answer
    // is not used here.
    if (!changed)
        return;
    update();
    if (onEnvelopeChanged)
        onEnvelopeChanged(model.Shape());
}

void CEnvelope::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Changed(model.LeftPress(PixelOf(event)));
    else if (event->button() == Qt::RightButton)
        Changed(model.RightPress(PixelOf(event)));
}

void CEnvelope::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        Changed(model.Move(PixelOf(event)));
}

void CEnvelope::mouseReleaseEvent(QMouseEvent* event)
{
    // The release is handed to the model, but nothing is repainted or reported.
    if (event->button() == Qt::LeftButton)
        model.Release();
}

// The press of the double-click's second click comes here alone: it marks
// the point instead of adding another.
void CEnvelope::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Changed(model.DoubleClick(PixelOf(event)));
}
