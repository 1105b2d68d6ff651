// The envelope control: draws a point list over the envelope's x range
// with its sustain point and the play mark, and lets the user drag, add,
// delete and mark points (see CEnvelopeControlModel). It works in control
// coordinates (y 0 = full level at the top) and tells every change the
// user makes; points set from code are not told back.
#pragma once

#include "core/envelope/EnvelopeControlModel.h"

#include <QWidget>

#include <functional>

class CEnvelope : public QWidget {
public:
    explicit CEnvelope(QWidget* parent = nullptr);

    // Shows exactly these points (in order) with that sustain point.
    void SetEnvelope(const EnvelopeShape& shape);
    const EnvelopeShape& Shape() const { return model.Shape(); }
    // Marks x as the play position; -1 removes the mark.
    void SetPlayPosition(int x);
    int PlayPosition() const { return model.PlayPosition(); }
    const CEnvelopeControlModel& Model() const { return model; }

    // The user changed the points; the answer is the listener's.
    std::function<bool(const EnvelopeShape&)> onEnvelopeChanged;

    // The colours it draws with (tests look for them).
    static QColor BackgroundColour();
    static QColor LineColour();
    static QColor PointColour();
    static QColor SustainColour();
    static QColor PlayMarkColour();

    QSize sizeHint() const override { return {400, 122}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Changed(bool changed);

    CEnvelopeControlModel model;
};
