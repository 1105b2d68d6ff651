// One line of the pattern grid composed in memory: its fills and its
// characters are plain pixel copies, the characters taken from cells the
// font painted once on each cell colour, and the line goes to the painter
// as one image. Painting a glyph blends every pixel of it; copying the
// painted cell gives the same pixels for a fraction of the time, as each
// character stays inside its own 8-pixel cell.
// Thread: the GUI thread's, as all painting.
#pragma once

#include "core/pattern/PatternGeometry.h"

#include <QImage>

class QFont;
class QPainter;
class QRect;

class CGridRowImage {
public:
    // The colours a cell of the grid's lines can have.
    enum CellColour { BackgroundCell, BeatCell, BarCell, SelectedCell, CellColours };
    static CellColour CellColourOf(patterngrid::Rgb rgb);

    // width: the line's pixels from client x 0; scale: device pixels per
    // client pixel of the painter's device.
    CGridRowImage(const QFont& font, int width, int scale);

    // Back to the grid's background.
    void Clear();
    // x and width in client pixels.
    void Fill(int x, int width, CellColour colour);
    // Characters from x on, one a cell, on cells of the colour given;
    // characters outside ' '..'~' show as blanks.
    void Text(int x, const char* text, int length, CellColour colour);
    // The part of the line inside clip, its top at client y.
    void Paint(QPainter& painter, int y, const QRect& clip) const;

private:
    void CopyCell(int x, int cell, CellColour colour);

    const QImage& cells;
    int scale;
    QImage line;
    // The pixels of both and the line's size, looked up once.
    const QRgb* cellPixels;
    qsizetype cellStride;
    QRgb* linePixels;
    qsizetype lineStride;
    int lineWidth;
    int lineHeight;
};
