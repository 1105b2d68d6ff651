// What the pattern and sequence grids paint alike: their geometry's
// rectangles and colours in Qt's terms, and the cursor and the play band
// inverted over the painted grid.
#pragma once

#include "core/pattern/PatternGeometry.h"

#include <QColor>
#include <QPainter>
#include <QRect>

inline QColor GridColour(patterngrid::Rgb rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

inline QRect GridRect(const patterngrid::PixelRect& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Last, over everything else. Editor: the pattern or the sequence editor,
// which both give their cursor's rectangle and their play band's.
template <class Editor>
void InvertCursorAndPlayBand(QPainter& painter, const Editor& editor)
{
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    if (patterngrid::PixelRect cursor = editor.CursorRect(); !cursor.IsEmpty())
        painter.fillRect(GridRect(cursor), Qt::black);
    if (editor.PlayLineY() >= 0)
        painter.fillRect(GridRect(editor.PlayBandRect(editor.PlayLineY())), Qt::black);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}
