#include "ui/pattern/PatternPainter.h"

#include "core/pattern/PatternEditor.h"
#include "core/pattern/PatternText.h"
#include "ui/pattern/GridPainting.h"

#include <graph/HostMachine.h>
#include <pattern/Pattern.h>

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace pg = patterngrid;

namespace {

// Text in character cells: each character starts on the 8-pixel grid.
class CGridText {
public:
    CGridText(QPainter& painter, const QFont& font) : painter(painter)
    {
        QFontMetricsF metrics(font);
        baseline = (pg::RowHeight - metrics.height()) / 2 + metrics.ascent();
    }
    void Draw(int x, int y, const QString& text) { painter.drawText(QPointF(x, y + baseline), text); }

private:
    QPainter& painter;
    qreal baseline;
};

void DrawRowNumbers(QPainter& painter, CGridText& text, int first, int last, int top)
{
    for (int row = first; row < last; ++row)
        text.Draw(0, pg::LineY(row - top), QString::number(row).rightJustified(pg::RowNumberChars, ' '));
}

void DrawTrackHeader(QPainter& painter, const CPatternEditor::DrawnColumn& column)
{
    // Centred over the column's characters but its last, the gap.
    QRect header(pg::CharX(column.x), 0, pg::CharWidth * (column.width - 1), pg::HeaderHeight);
    painter.fillRect(header, GridColour(pg::Background));
    painter.drawText(header, Qt::AlignCenter, QString::number(column.column));
}

void DrawColumnRows(QPainter& painter, CGridText& text, const CPatternEditor& editor, const CPattern& pattern,
                    const CPatternEditor::DrawnColumn& column, int first, int last)
{
    const int params = pattern.GetParamCount(column.group);
    QString line;
    for (int row = first; row < last; ++row) {
        const int y = pg::LineY(row - editor.TopRow());
        const QColor rowColour = GridColour(pg::RowColour(row));
        line.clear();
        for (int p = 0; p < params; ++p) {
            const CParameterEntry& entry = *pattern.GetParamDesc(column.group, p);
            int stored = editor.Value(row, column.group, column.column, p);
            std::string value = patterntext::FormatValue(*entry.desc, stored);
            // The last value without its blank: one cell of background
            // parts this column from the next.
            if (p == params - 1 && !value.empty())
                value.pop_back();
            const int x = pg::CharX(column.x + entry.textColumn);
            QColor colour = editor.IsSelected(row, column.group, column.column, p) ? GridColour(pg::Selected) : rowColour;
            painter.fillRect(x, y, pg::CharWidth * static_cast<int>(value.size()), pg::RowHeight, colour);
            line += QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size()));
        }
        text.Draw(pg::CharX(column.x), y, line);
    }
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
        CGridText text(painter, font);
        const int top = editor.TopRow();
        int first = top;
        int last = std::min(top + editor.VisibleRows(), pattern->GetRowCount());
        // Only the rows and columns inside the area being painted.
        first = std::max(first, top + (clip.top() - pg::GridTop) / pg::RowHeight);
        last = std::min(last, top + (clip.bottom() - pg::GridTop) / pg::RowHeight + 1);
        if (clip.left() < pg::SeparatorX)
            DrawRowNumbers(painter, text, first, last, top);
        for (const CPatternEditor::DrawnColumn& column : editor.DrawnColumns()) {
            if (pg::CharX(column.x + column.width) <= clip.left() || pg::CharX(column.x) > clip.right())
                continue;
            if (column.group == ParameterGroupTrack && clip.top() < pg::GridTop)
                DrawTrackHeader(painter, column);
            DrawColumnRows(painter, text, editor, *pattern, column, first, last);
        }
    }

    painter.fillRect(pg::SeparatorX, 0, 1, height, GridColour(pg::Text));
    painter.fillRect(0, pg::SeparatorY, width, 1, GridColour(pg::Text));

    InvertCursorAndPlayBand(painter, editor);
}
