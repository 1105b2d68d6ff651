// The pattern editor's geometry: usable groups, the horizontal order of the
// columns from the first visible one, character offsets and pixel
// rectangles of cells, the cursor and the play band, and the scrolling
// that keeps the cursor in view.
#include "core/edits/PatternEdits.h"
#include "core/pattern/PatternEditor.h"

#include <hostmachine/HostMachine.h>
#include <pattern/Pattern.h>

#include <algorithm>

using patterngrid::PixelRect;

// ---------------------------------------------------------------------------
// Groups and geometry

bool CPatternEditor::IsUsableGroup(int group) const
{
    CPattern* pattern = Pattern();
    // A group is usable only inside the Input to Track range and only if it has both parameters
    // and columns.
    return pattern && group >= ParameterGroupInput && group <= ParameterGroupTrack &&
           pattern->GetParamCount(group) > 0 && pattern->GetColumnCount(group) > 0;
}

int CPatternEditor::NextGroup(int group) const
{
    for (int g = group + 1; g <= ParameterGroupTrack; ++g) {
        if (IsUsableGroup(g))
            return g;
    }
    // When no usable group is found, the argument itself is returned. Callers compare against it
    // to detect the end.
    return group;
}

int CPatternEditor::PrevGroup(int group) const
{
    for (int g = group - 1; g >= ParameterGroupInput; --g) {
        if (IsUsableGroup(g))
            return g;
    }
    return group;
}

bool CPatternEditor::CursorCellValid() const
{
    CPattern* pattern = Pattern();
    // Entry and movement call this first, before they dereference Pattern() or the ParamDescOf
    // result.
    return pattern && IsUsableGroup(cursor.group) &&
           IsPatternCell(*pattern, cursor.row, cursor.group, cursor.column, cursor.param);
}

const CParamDesc* CPatternEditor::ParamDescOf(int group, int param) const
{
    CPattern* pattern = Pattern();
    // Returns null for an out-of-range parameter instead of indexing past the end.
    if (!pattern || param < 0 || param >= pattern->GetParamCount(group))
        return nullptr;
    return pattern->GetParamDesc(group, param)->desc;
}

int CPatternEditor::Value(int row, int group, int column, int param) const
{
    CPattern* pattern = Pattern();
    return pattern ? CPatternEdits::Value(*pattern, row, group, column, param) : -1;
}

std::vector<CPatternEditor::ColumnRef> CPatternEditor::ColumnOrder() const
{
    std::vector<ColumnRef> order;
    if (CPattern* pattern = Pattern()) {
        // Groups run left to right, each listing its columns in order. A group without columns
        // adds nothing.
        for (int group = ParameterGroupInput; group <= ParameterGroupTrack; ++group) {
            for (int column = 0; column < pattern->GetColumnCount(group); ++column)
                order.push_back({group, column});
        }
    }
    return order;
}

int CPatternEditor::FirstVisibleIndex(const std::vector<ColumnRef>& order) const
{
    // The first visible place may name a group without columns: the view
    // starts at the next column that exists.
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i].group > firstGroup || (order[i].group == firstGroup && order[i].column >= firstColumn))
            return static_cast<int>(i);
    }
    // If every column lies before the first visible place, the size is returned and nothing is
    // drawn.
    return static_cast<int>(order.size());
}

int CPatternEditor::IndexOf(const std::vector<ColumnRef>& order, int group, int column)
{
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i].group == group && order[i].column == column)
            return static_cast<int>(i);
    }
    return -1;
}

int CPatternEditor::WidthOf(int group) const
{
    CPattern* pattern = Pattern();
    return pattern ? pattern->GetColumnWidth(group) : 0;
}

std::vector<CPatternEditor::DrawnColumn> CPatternEditor::DrawnColumns() const
{
    std::vector<DrawnColumn> drawn;
    std::vector<ColumnRef> order = ColumnOrder();
    int x = 0;
    // Stops only once x reaches visibleWidth, so the last column drawn may run past the edge. With
    // widths 10 and 10 and a visibleWidth of 15, both columns are drawn, at x 0 and x 10.
    for (size_t i = static_cast<size_t>(FirstVisibleIndex(order)); i < order.size() && x < visibleWidth; ++i) {
        int width = WidthOf(order[i].group);
        drawn.push_back({order[i].group, order[i].column, x, width});
        x += width;
    }
    return drawn;
}

int CPatternEditor::ColumnX(int group, int column) const
{
    std::vector<ColumnRef> order = ColumnOrder();
    int index = IndexOf(order, group, column);
    int first = FirstVisibleIndex(order);
    // An absent column (index -1) or one scrolled off to the left gives -1.
    if (index < first)
        return -1;
    int x = 0;
    for (int i = first; i < index; ++i)
        x += WidthOf(order[static_cast<size_t>(i)].group);
    return x;
}

int CPatternEditor::CellX(int group, int column, int param) const
{
    int x = ColumnX(group, column);
    CPattern* pattern = Pattern();
    if (x < 0 || !pattern || param < 0 || param >= pattern->GetParamCount(group))
        return -1;
    // textColumn is the parameter's character offset inside its column.
    return x + pattern->GetParamDesc(group, param)->textColumn;
}

int CPatternEditor::CursorX() const
{
    int x = CellX(cursor.group, cursor.column, cursor.param);
    const CParamDesc* desc = ParamDescOf(cursor.group, cursor.param);
    return x < 0 || !desc ? -1 : x + patterngrid::DigitOffset(desc->type, cursor.digit);
}

PixelRect CPatternEditor::CellRect(int row, int group, int column, int param) const
{
    // A cell outside the visible rows, or one starting at or past visibleWidth, gets an empty
    // rectangle. Its width comes from the type's text width, measured in characters and then
    // turned into pixels.
    if (row < topRow || row >= topRow + visibleRows)
        return {};
    int x = CellX(group, column, param);
    const CParamDesc* desc = ParamDescOf(group, param);
    if (x < 0 || x >= visibleWidth || !desc)
        return {};
    int top = patterngrid::LineY(row - topRow);
    return {patterngrid::CharX(x), top, patterngrid::CharX(x + patterngrid::TextWidth(desc->type)),
            top + patterngrid::RowHeight};
}

PixelRect CPatternEditor::CursorRect() const
{
    if (!CursorCellValid() || cursor.row < topRow || cursor.row >= topRow + visibleRows)
        return {};
    int x = CursorX();
    if (x < 0)
        return {};
    int top = patterngrid::LineY(cursor.row - topRow);
    // The cursor covers exactly one character, the digit being edited.
    return {patterngrid::CharX(x), top, patterngrid::CharX(x + 1), top + patterngrid::RowHeight};
}

PixelRect CPatternEditor::PlayBandRect(int y) const { return {0, y, clientWidth, y + patterngrid::PlayBandHeight}; }

bool CPatternEditor::IsSelected(int row, int group, int column, int param) const
{
    const PatternSelection& s = selection;
    // A startRow below 0 means there is no selection. Mode 4 selects everything, 3 the group, 2
    // the column and 1 the single parameter.
    if (row < s.startRow || row > s.endRow || s.startRow < 0)
        return false;
    switch (s.mode) {
    case 4: return true;
    case 3: return group == s.group;
    case 2: return group == s.group && column == s.column;
    case 1: return group == s.group && column == s.column && param == s.param;
    default: return false;
    }
}

// ---------------------------------------------------------------------------
// Scrolling

int CPatternEditor::ScrollMax() const
{
    CPattern* pattern = Pattern();
    int rows = pattern ? pattern->GetRowCount() : 0;
    // With 64 rows and 20 visible, the maximum is 44. A pattern that fits in the view gives 0.
    return rows > visibleRows ? rows - visibleRows : 0;
}

void CPatternEditor::UpdateScrollBar()
{
    // The bar takes no position outside its range: the top row keeps in it.
    int max = ScrollMax();
    // Keeps topRow valid after the pattern shrinks or the view grows.
    if (topRow > max) {
        topRow = max;
        InvalidateAll();
    }
    if (view)
        view->SetScrollBar(max, topRow);
}

void CPatternEditor::OnVScroll(int position)
{
    int p = std::clamp(position, 0, ScrollMax());
    if (p == topRow)
        return;
    topRow = p;
    InvalidateAll();
}

void CPatternEditor::ScrollDown(int n)
{
    CPattern* pattern = Pattern();
    int rows = pattern ? pattern->GetRowCount() : 0;
    topRow += n;
    // With 64 rows and 20 visible, a topRow of 40 plus n = 16 gives 56, which is cut back to 44. A
    // pattern that fits in the view stays at 0.
    if (topRow >= rows - visibleRows)
        topRow = rows - visibleRows < 1 ? 0 : rows - visibleRows;
    UpdateScrollBar();
    InvalidateAll();
}

void CPatternEditor::ScrollUp(int n)
{
    topRow = std::max(topRow - n, 0);
    UpdateScrollBar();
    InvalidateAll();
}

void CPatternEditor::ScrollToCursorColumn()
{
    std::vector<ColumnRef> order = ColumnOrder();
    int at = IndexOf(order, cursor.group, cursor.column);
    if (at < 0)
        return;
    const int start = FirstVisibleIndex(order);
    // If the cursor's column is left of the view, the view starts at that column. Otherwise the
    // view is moved right until the cursor's cell begins inside visibleWidth.
    int first = std::min(start, at);
    auto cellX = [&] {
        int x = 0;
        for (int i = first; i < at; ++i)
            x += WidthOf(order[static_cast<size_t>(i)].group);
        return x + Pattern()->GetParamDesc(cursor.group, cursor.param)->textColumn;
    };
    // Never past the cursor's own column, and only over columns that exist,
    // so a narrow view or a group without columns cannot keep it going.
    while (first < at && cellX() >= visibleWidth)
        ++first;
    // No change means no redraw and no change to firstGroup or firstColumn.
    if (first == start)
        return;
    firstGroup = order[static_cast<size_t>(first)].group;
    firstColumn = order[static_cast<size_t>(first)].column;
    InvalidateAll();
}
