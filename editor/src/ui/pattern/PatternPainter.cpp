/*
 * Paints the pattern grid inside one clip rectangle, in a fixed order. It fills the background
 * outside the row block, then draws the track headers. Each visible row is built in one reused
 * CGridRowImage and painted at its y: the row number, then each column's values on the row colour
 * or the selection colour. The separator lines come next, and the inverted cursor and play band
 * are drawn last. Rows and columns wholly outside the clip are dropped before any drawing. All x
 * positions come from CharX cell arithmetic, which matches the font that PatternGridFont spaces to
 * one cell per character.
 */
#include "ui/pattern/PatternPainter.h"

#include "core/pattern/PatternEditor.h"
#include "core/pattern/PatternText.h"
#include "ui/pattern/GridPainting.h"
#include "ui/pattern/GridRowImage.h"

#include <hostmachine/HostMachine.h>
#include <pattern/Pattern.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <iterator>
#include <vector>

namespace pg = patterngrid;

namespace {

using CellColour = CGridRowImage::CellColour;

// Writes the row number right-aligned in the first RowNumberChars cells, padded on the left with
// spaces; with three cells, 7 gives "  7" and 42 gives " 42", while 1234 keeps only its lowest
// digits, "234".
void AddRowNumber(CGridRowImage& line, int row)
{
    char digits[pg::RowNumberChars];
    std::fill(std::begin(digits), std::end(digits), ' ');
    // The loop stops once the remaining value is a single digit, so row 0 writes one '0' and no
    // leading zeros appear.
    for (int i = pg::RowNumberChars - 1, n = row; i >= 0; --i, n /= 10) {
        digits[i] = static_cast<char>('0' + n % 10);
        if (n < 10)
            break;
    }
    // The number goes on the background colour, so these cells get no fill.
    line.Text(0, digits, pg::RowNumberChars, CGridRowImage::BackgroundCell);
}

// Labels a track column with its number, in the header strip from y 0 to HeaderHeight above the
// grid.
void DrawTrackHeader(QPainter& painter, const CPatternEditor::DrawnColumn& column)
{
    // Centred over the column's characters but its last, the gap.
    QRect header(pg::CharX(column.x), 0, pg::CharWidth * (column.width - 1), pg::HeaderHeight);
    painter.fillRect(header, GridColour(pg::Background));
    painter.drawText(header, Qt::AlignCenter, QString::number(column.column));
}

// One row of a column: the values on their colours.
void AddColumnRow(CGridRowImage& line, const CPatternEditor& editor, const CPattern& pattern,
                  const CPatternEditor::DrawnColumn& column, int row)
{
    const int params = pattern.GetParamCount(column.group);
    const CellColour rowColour = CGridRowImage::CellColourOf(pg::RowColour(row));
    for (int p = 0; p < params; ++p) {
        // textColumn is the parameter's cell offset inside its column, so parameters keep their
        // places whatever their values' lengths.
        const CParameterEntry& entry = *pattern.GetParamDesc(column.group, p);
        char value[patterntext::MaxValueChars];
        // WriteValue fills the buffer with the value's text and returns how many characters it
        // wrote.
        int length = patterntext::WriteValue(*entry.desc, editor.Value(row, column.group, column.column, p), value);
        // The last value without its blank: one cell of background
        // parts this column from the next.
        if (p == params - 1 && length > 0)
            --length;
        const int x = pg::CharX(column.x + entry.textColumn);
        // The selection is tested per parameter, so it can cover only some parameters of a row.
        const CellColour colour =
            editor.IsSelected(row, column.group, column.column, p) ? CGridRowImage::SelectedCell : rowColour;
        if (colour != CGridRowImage::BackgroundCell)
            line.Fill(x, pg::CharWidth * length, colour);
        line.Text(x, value, length, colour);
    }
}

}  // namespace

// Returns the grid font: a 12-pixel monospace face without kerning, spaced so that each character
// takes exactly CharWidth pixels.
QFont PatternGridFont()
{
    QFont font("DejaVu Sans Mono");
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(12);
    font.setKerning(false);
    // Every character exactly one cell wide, whatever the font's own advance.
    qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
    // If CharWidth were 8 and the font's '0' advanced 7.2 pixels, each character would gain 0.8
    // pixels of spacing and take 8.
    font.setLetterSpacing(QFont::AbsoluteSpacing, pg::CharWidth - advance);
    return font;
}

void PaintPatternGrid(QPainter& painter, const CPatternEditor& editor, const QFont& font, const QRect& clip)
{
    painter.setFont(font);
    painter.setPen(GridColour(pg::Text));
    const int width = editor.ClientWidth();
    const int height = editor.ClientHeight();

    // The lines of the grid paint their own background.
    QRect lines;
    const CPattern* pattern = editor.Pattern();
    const int top = editor.TopRow();
    int first = top;
    // Without a pattern, last equals top, so no row is painted and only the background, separators
    // and cursor are drawn.
    int last = pattern ? std::min(top + editor.VisibleRows(), pattern->GetRowCount()) : top;
    // Only the rows and columns inside the area being painted.
    first = std::max(first, top + (clip.top() - pg::GridTop) / pg::RowHeight);
    // The + 1 includes the row under clip.bottom(): for clip.bottom() 50, rows up to top + 2 are
    // drawn, so last is top + 3.
    last = std::min(last, top + (clip.bottom() - pg::GridTop) / pg::RowHeight + 1);
    std::vector<CPatternEditor::DrawnColumn> columns;
    int right = pg::SeparatorX;
    if (pattern) {
        columns = editor.DrawnColumns();
        // Drops the columns lying wholly left or right of the clip; a column that is only partly
        // inside is kept.
        std::erase_if(columns, [&](const CPatternEditor::DrawnColumn& column) {
            return pg::CharX(column.x + column.width) <= clip.left() || pg::CharX(column.x) > clip.right();
        });
        // right is the right edge of the last kept column, and never less than SeparatorX; it
        // bounds both the row block and the row image's width.
        for (const CPatternEditor::DrawnColumn& column : columns)
            right = std::max(right, pg::CharX(column.x + column.width));
        if (last > first)
            lines = QRect(0, pg::LineY(first - top), right, pg::RowHeight * (last - first)).intersected(clip);
    }
    // Only the part of the clip outside the row block is filled here, because the row images paint
    // the rest.
    for (const QRect& rect : QRegion(clip).subtracted(QRegion(lines)))
        painter.fillRect(rect, GridColour(pg::Background));

    if (pattern) {
        for (const CPatternEditor::DrawnColumn& column : columns) {
            // Headers are drawn only for track columns, and only when the clip reaches above the
            // grid.
            if (column.group == ParameterGroupTrack && clip.top() < pg::GridTop)
                DrawTrackHeader(painter, column);
        }
    }
    if (!lines.isEmpty()) {
        // Builds the row image at the device's pixel ratio, rounded and at least 1; for example,
        // 1.5 gives 2 and 0.4 gives 1.
        const qreal pixelRatio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
        CGridRowImage line(font, right, std::max(1, qRound(pixelRatio)));
        for (int row = first; row < last; ++row) {
            line.Clear();
            // Row numbers are added only when the clip reaches left of the separator.
            if (clip.left() < pg::SeparatorX)
                AddRowNumber(line, row);
            for (const CPatternEditor::DrawnColumn& column : columns)
                AddColumnRow(line, editor, *pattern, column, row);
            line.Paint(painter, pg::LineY(row - top), clip);
        }
    }

    // The separators are drawn after the rows so that the row images do not cover them.
    painter.fillRect(pg::SeparatorX, 0, 1, height, GridColour(pg::Text));
    painter.fillRect(0, pg::SeparatorY, width, 1, GridColour(pg::Text));

    // Drawn last, so the inversion acts on the finished pixels.
    InvertCursorAndPlayBand(painter, editor);
}
