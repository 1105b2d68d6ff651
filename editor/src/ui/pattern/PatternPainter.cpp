#include "ui/pattern/PatternPainter.h"

#include "core/pattern/PatternEditor.h"
#include "core/pattern/PatternText.h"
#include "ui/pattern/GridPainting.h"

#include <graph/HostMachine.h>
#include <pattern/Pattern.h>

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace pg = patterngrid;

namespace {

// Text in character cells: each character starts on the 8-pixel grid. The
// characters are the font's own glyphs placed on the cells by hand and
// painted as one glyph run, without a text layout per string.
class CGridText {
public:
    explicit CGridText(const QFont& font) : rawFont(QRawFont::fromFont(font))
    {
        QFontMetricsF metrics(font);
        baseline = (pg::RowHeight - metrics.height()) / 2 + metrics.ascent();
        QString printable;
        for (int c = FirstChar; c <= LastChar; ++c)
            printable += QLatin1Char(static_cast<char>(c));
        QList<quint32> indexes = rawFont.glyphIndexesForString(printable);
        for (qsizetype i = 0; i < indexes.size() && i < static_cast<qsizetype>(glyphs.size()); ++i)
            glyphs[static_cast<size_t>(i)] = indexes[i];
    }
    // x, y: the text's first cell, y the top of its line. Blanks paint
    // nothing and are left out.
    void Add(int x, int y, const char* text, int length)
    {
        for (int i = 0; i < length; ++i, x += pg::CharWidth) {
            const int c = static_cast<unsigned char>(text[i]);
            if (c <= FirstChar || c > LastChar)
                continue;
            runGlyphs.push_back(glyphs[static_cast<size_t>(c - FirstChar)]);
            runPositions.push_back(QPointF(x, y + baseline));
        }
    }
    void Paint(QPainter& painter)
    {
        if (runGlyphs.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(rawFont);
        run.setGlyphIndexes(runGlyphs);
        run.setPositions(runPositions);
        painter.drawGlyphRun(QPointF(0, 0), run);
        runGlyphs.clear();
        runPositions.clear();
    }

private:
    static constexpr int FirstChar = ' ';
    static constexpr int LastChar = '~';
    QRawFont rawFont;
    qreal baseline;
    std::array<quint32, LastChar - FirstChar + 1> glyphs{};
    QList<quint32> runGlyphs;
    QList<QPointF> runPositions;
};

void AddRowNumber(CGridText& text, int row, int y)
{
    char digits[pg::RowNumberChars];
    std::fill(std::begin(digits), std::end(digits), ' ');
    for (int i = pg::RowNumberChars - 1, n = row; i >= 0; --i, n /= 10) {
        digits[i] = static_cast<char>('0' + n % 10);
        if (n < 10)
            break;
    }
    text.Add(0, y, digits, pg::RowNumberChars);
}

void DrawTrackHeader(QPainter& painter, const CPatternEditor::DrawnColumn& column)
{
    // Centred over the column's characters but its last, the gap.
    QRect header(pg::CharX(column.x), 0, pg::CharWidth * (column.width - 1), pg::HeaderHeight);
    painter.fillRect(header, GridColour(pg::Background));
    painter.drawText(header, Qt::AlignCenter, QString::number(column.column));
}

// One row of a column: the values on their colours, each fill as wide as
// the cells of one colour next to each other.
void DrawColumnRow(QPainter& painter, CGridText& text, const CPatternEditor& editor, const CPattern& pattern,
                   const CPatternEditor::DrawnColumn& column, int row, int y)
{
    const int params = pattern.GetParamCount(column.group);
    const pg::Rgb rowColour = pg::RowColour(row);
    int fillStart = 0;
    int fillEnd = 0;
    pg::Rgb fillColour = rowColour;
    auto flush = [&] {
        if (fillEnd > fillStart)
            painter.fillRect(fillStart, y, fillEnd - fillStart, pg::RowHeight, GridColour(fillColour));
    };
    for (int p = 0; p < params; ++p) {
        const CParameterEntry& entry = *pattern.GetParamDesc(column.group, p);
        char value[patterntext::MaxValueChars];
        int length = patterntext::WriteValue(*entry.desc, editor.Value(row, column.group, column.column, p), value);
        // The last value without its blank: one cell of background
        // parts this column from the next.
        if (p == params - 1 && length > 0)
            --length;
        const int x = pg::CharX(column.x + entry.textColumn);
        const pg::Rgb colour =
            editor.IsSelected(row, column.group, column.column, p) ? pg::Selected : rowColour;
        if (colour != fillColour || x != fillEnd) {
            flush();
            fillStart = x;
            fillColour = colour;
        }
        fillEnd = x + pg::CharWidth * length;
        text.Add(x, y, value, length);
    }
    flush();
}

}  // namespace

QFont PatternGridFont()
{
    QFont font("DejaVu Sans Mono");
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(12);
    font.setKerning(false);
    // Every character exactly one cell wide, whatever the font's own advance.
    qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
    font.setLetterSpacing(QFont::AbsoluteSpacing, pg::CharWidth - advance);
    return font;
}

void PaintPatternGrid(QPainter& painter, const CPatternEditor& editor, const QFont& font, const QRect& clip)
{
    painter.fillRect(clip, GridColour(pg::Background));
    painter.setFont(font);
    painter.setPen(GridColour(pg::Text));
    const int width = editor.ClientWidth();
    const int height = editor.ClientHeight();

    if (const CPattern* pattern = editor.Pattern()) {
        CGridText text(font);
        const int top = editor.TopRow();
        int first = top;
        int last = std::min(top + editor.VisibleRows(), pattern->GetRowCount());
        // Only the rows and columns inside the area being painted.
        first = std::max(first, top + (clip.top() - pg::GridTop) / pg::RowHeight);
        last = std::min(last, top + (clip.bottom() - pg::GridTop) / pg::RowHeight + 1);
        std::vector<CPatternEditor::DrawnColumn> columns = editor.DrawnColumns();
        std::erase_if(columns, [&](const CPatternEditor::DrawnColumn& column) {
            return pg::CharX(column.x + column.width) <= clip.left() || pg::CharX(column.x) > clip.right();
        });
        for (const CPatternEditor::DrawnColumn& column : columns) {
            if (column.group == ParameterGroupTrack && clip.top() < pg::GridTop)
                DrawTrackHeader(painter, column);
        }
        for (int row = first; row < last; ++row) {
            const int y = pg::LineY(row - top);
            if (clip.left() < pg::SeparatorX)
                AddRowNumber(text, row, y);
            for (const CPatternEditor::DrawnColumn& column : columns)
                DrawColumnRow(painter, text, editor, *pattern, column, row, y);
        }
        text.Paint(painter);
    }

    painter.fillRect(pg::SeparatorX, 0, 1, height, GridColour(pg::Text));
    painter.fillRect(0, pg::SeparatorY, width, 1, GridColour(pg::Text));

    InvertCursorAndPlayBand(painter, editor);
}
