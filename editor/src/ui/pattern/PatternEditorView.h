// The pattern editor's window: paints the model's grid, gives it the keys
// and the scroll bar, and repaints what the model says changed. The keys
// that are chords of the main window never arrive here.
#pragma once

#include "core/pattern/PatternEditor.h"

#include <QAbstractScrollArea>
#include <QFont>

#include <functional>

class CPatternEditorView : public QAbstractScrollArea, public IPatternView {
public:
    explicit CPatternEditorView(CPatternEditor& editor, QWidget* parent = nullptr);
    ~CPatternEditorView() override;

    CPatternEditor& Editor() { return editor; }
    // Asked for the context menu at a point of the screen: where the mouse
    // was, or (the menu key) 5 pixels into the grid's top-left corner.
    std::function<void(const QPoint& where)> onContextMenu;

    void InvalidateAll() override;
    void InvalidateRect(const patterngrid::PixelRect& rect) override;
    void SetScrollBar(int max, int position) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Tab and Shift+Tab move the cursor, never the focus.
    bool focusNextPrevChild(bool next) override;

private:
    CPatternEditor& editor;
    QFont font;
    bool settingScrollBar = false;
};
