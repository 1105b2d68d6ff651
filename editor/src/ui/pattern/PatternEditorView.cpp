/*
 * Makes the pattern editor model's window. Paint, resize, scroll and key events go to the model;
 * the model calls back through the view interface to repaint rectangles and to set the scroll bar.
 * The view registers itself with the editor on construction and unregisters on destruction, so the
 * model never calls a deleted window.
 */
#include "ui/pattern/PatternEditorView.h"

#include "ui/KeyTranslator.h"
#include "ui/pattern/GridPainting.h"
#include "ui/pattern/PatternPainter.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

CPatternEditorView::CPatternEditorView(CPatternEditor& editor, QWidget* parent)
    : QAbstractScrollArea(parent), editor(editor), font(PatternGridFont())
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(1);
    // One bar page is the editor's page of rows, so the bar's steps match the editor's page keys.
    verticalScrollBar()->setPageStep(CPatternEditor::PageRows);
    // The grid covers the whole viewport, so Qt is told not to erase it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    editor.SetView(this);
    editor.SetClientSize(viewport()->width(), viewport()->height());
}

CPatternEditorView::~CPatternEditorView() { editor.SetView(nullptr); }

void CPatternEditorView::InvalidateAll() { viewport()->update(); }

void CPatternEditorView::InvalidateRect(const patterngrid::PixelRect& rect)
{
    viewport()->update(GridRect(rect));
}

void CPatternEditorView::SetScrollBar(int max, int position)
{
    // The model has its top row already: the bar only follows it.
    settingScrollBar = true;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, max);
    bar->setValue(position);
    bar->setEnabled(max > 0);
    settingScrollBar = false;
}

void CPatternEditorView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    PaintPatternGrid(painter, editor, font, event->rect());
}

void CPatternEditorView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    editor.SetClientSize(viewport()->width(), viewport()->height());
}

void CPatternEditorView::scrollContentsBy(int, int)
{
    if (!settingScrollBar)
        editor.OnVScroll(verticalScrollBar()->value());
}

void CPatternEditorView::keyPressEvent(QKeyEvent* event)
{
    // The menu key is left to Qt, which asks for the context menu.
    if (event->key() == Qt::Key_Menu) {
        event->ignore();
        return;
    }
    // The scroll area's own arrow and page keys would scroll: the editor
    // has them all.
    editor.OnKey(TranslateKey(*event));
    // Accepted even for keys the editor leaves unused, so they don't pass on to the parent.
    event->accept();
}

void CPatternEditorView::mousePressEvent(QMouseEvent* event)
{
    // Clicking the grid takes the keyboard. The click itself is not handed to the editor.
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void CPatternEditorView::contextMenuEvent(QContextMenuEvent* event)
{
    QPoint where =
        event->reason() == QContextMenuEvent::Keyboard ? viewport()->mapToGlobal(QPoint(5, 5)) : event->globalPos();
    if (onContextMenu)
        onContextMenu(where);
    event->accept();
}

// Returning false keeps Tab and Shift+Tab as key presses, which then reach keyPressEvent and the
// editor.
bool CPatternEditorView::focusNextPrevChild(bool) { return false; }
