/*
 * Composes one grid line from pixel copies. A shared sheet holds the 95 printable characters
 * painted once on each of the four cell colours, and is cached by font key and scale. The
 * constructor looks up both images' raw pixels and strides once; Fill and Text then write straight
 * into the line's pixels, and Paint hands the part inside the clip to the painter. Coordinates
 * come in client pixels and are multiplied by scale to reach device pixels.
 */
#include "ui/pattern/GridRowImage.h"

#include "ui/pattern/GridPainting.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>

#include <algorithm>

namespace pg = patterngrid;

namespace {

constexpr int FirstChar = ' ';
constexpr int LastChar = '~';
// 95 cells: ' ' (32) through '~' (126).
constexpr int CellChars = LastChar - FirstChar + 1;

// Ordered as the CellColour enum, whose values index both this table and the sheet's bands.
const pg::Rgb cellRgb[CGridRowImage::CellColours] = {pg::Background, pg::BeatRow, pg::BarRow, pg::Selected};

// Every character from ' ' to '~' in a row of cells, one row of them for each
// cell colour: the font's glyphs painted on their cells by the painter, as
// the grid would paint them in place.
QImage PaintCells(const QFont& font, int scale)
{
    QImage cells(CellChars * pg::CharWidth * scale, CGridRowImage::CellColours * pg::RowHeight * scale,
                 QImage::Format_RGB32);
    // With the ratio set, the painter below works in client pixels while the image holds scale
    // times as many device pixels.
    cells.setDevicePixelRatio(scale);
    QRawFont rawFont = QRawFont::fromFont(font);
    QString printable;
    for (int c = FirstChar; c <= LastChar; ++c)
        printable += QLatin1Char(static_cast<char>(c));
    QFontMetricsF metrics(font);
    // Centres the font's height in the row, then drops to its ascent to reach the baseline.
    const qreal baseline = (pg::RowHeight - metrics.height()) / 2 + metrics.ascent();
    QPainter painter(&cells);
    painter.setPen(GridColour(pg::Text));
    for (int colour = 0; colour < CGridRowImage::CellColours; ++colour) {
        // Each colour gets its own band of RowHeight client pixels: for example, colour 2 (BarRow)
        // starts at 2 * RowHeight.
        const int y = colour * pg::RowHeight;
        painter.fillRect(0, y, CellChars * pg::CharWidth, pg::RowHeight, GridColour(cellRgb[colour]));
        QList<QPointF> positions;
        for (int i = 0; i < CellChars; ++i)
            positions.push_back(QPointF(i * pg::CharWidth, y + baseline));
        QGlyphRun run;
        run.setRawFont(rawFont);
        run.setGlyphIndexes(rawFont.glyphIndexesForString(printable));
        run.setPositions(positions);
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    return cells;
}

// The cells of the font last asked for; one font serves all grids.
const QImage& CellsOf(const QFont& font, int scale)
{
    static QString key;
    static int keyScale = 0;
    static QImage cells;
    // Repainted only when the font key or scale changes, or on the first call, when the image is
    // still null.
    if (font.key() != key || scale != keyScale || cells.isNull()) {
        cells = PaintCells(font, scale);
        key = font.key();
        keyScale = scale;
    }
    return cells;
}

}  // namespace

CGridRowImage::CellColour CGridRowImage::CellColourOf(pg::Rgb rgb)
{
    for (int colour = 0; colour < CellColours; ++colour) {
        if (cellRgb[colour] == rgb)
            return static_cast<CellColour>(colour);
    }
    // Any colour not in the table is drawn as background.
    return BackgroundCell;
}

CGridRowImage::CGridRowImage(const QFont& font, int width, int scale)
    : cells(CellsOf(font, scale)), scale(scale),
      line(std::max(width, 1) * scale, pg::RowHeight * scale, QImage::Format_RGB32)
{
    line.setDevicePixelRatio(scale);
    cellPixels = reinterpret_cast<const QRgb*>(cells.constBits());
    // Strides are counted in QRgb units rather than bytes, so row y starts at pixels + y * stride.
    cellStride = cells.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    linePixels = reinterpret_cast<QRgb*>(line.bits());
    lineStride = line.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    lineWidth = line.width();
    lineHeight = line.height();
}

void CGridRowImage::Clear() { Fill(0, lineWidth / scale, BackgroundCell); }

void CGridRowImage::Fill(int x, int width, CellColour colour)
{
    const int left = std::clamp(x * scale, 0, lineWidth);
    // Both ends are clamped to the line, and right is kept at or past left, so a negative width
    // fills nothing. At scale 2, x 3 and width 2 fill device columns 6 to 9.
    const int right = std::clamp((x + width) * scale, left, lineWidth);
    const QRgb rgb = GridColour(cellRgb[colour]).rgb();
    for (int y = 0; y < lineHeight; ++y) {
        QRgb* pixels = linePixels + y * lineStride;
        std::fill(pixels + left, pixels + right, rgb);
    }
}

void CGridRowImage::Text(int x, const char* text, int length, CellColour colour)
{
    // x moves one cell for every character, skipped ones included, so later characters keep their
    // columns.
    for (int i = 0; i < length; ++i, x += pg::CharWidth) {
        const int c = static_cast<unsigned char>(text[i]);
        // A space or any character outside the range is not copied, which leaves the cell's pixels
        // as they were.
        if (c > FirstChar && c <= LastChar)
            CopyCell(x, c - FirstChar, colour);
    }
}

void CGridRowImage::CopyCell(int x, int cell, CellColour colour)
{
    const int cellWidth = pg::CharWidth * scale;
    const int left = x * scale;
    // A cell that would reach past either edge of the line is dropped whole rather than cut.
    if (left < 0 || left + cellWidth > lineWidth)
        return;
    // The source is the colour's band (colour * RowHeight * scale rows down), then the cell's
    // column (cell * cellWidth pixels across).
    const QRgb* from = cellPixels + colour * pg::RowHeight * scale * cellStride + cell * cellWidth;
    QRgb* to = linePixels + left;
    for (int y = 0; y < lineHeight; ++y, from += cellStride, to += lineStride) {
        if (scale == 1)
            std::copy_n(from, pg::CharWidth, to);
        else
            std::copy_n(from, cellWidth, to);
    }
}

void CGridRowImage::Paint(QPainter& painter, int y, const QRect& clip) const
{
    // Worked in client pixels. The source rectangle scales each edge by scale and measures its top
    // from the line's own top at y.
    const QRect target = QRect(0, y, lineWidth / scale, pg::RowHeight).intersected(clip);
    if (target.isEmpty())
        return;
    const QRect source(target.left() * scale, (target.top() - y) * scale, target.width() * scale,
                       target.height() * scale);
    painter.drawImage(target, line, source);
}
