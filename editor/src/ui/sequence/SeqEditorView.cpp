/*
 * Paints the sequence editor's model into this widget and passes it keys and left clicks. A paint
 * fills the background, writes the position column and one column per drawn track, then draws the
 * separators, the header line and the markers over them, and inverts the cursor and play band
 * last. The model holds the client size: the constructor sets it and each resize sets it again.
 */
#include "ui/sequence/SeqEditorView.h"

#include "core/sequence/SeqEditor.h"
#include "ui/KeyTranslator.h"
#include "ui/pattern/GridPainting.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace sg = seqgrid;
namespace pg = patterngrid;

namespace {

QString TextOf(const std::string& text) { return QString::fromStdString(text); }

// Each drawn row gets the background colour the model picks for it, and its position number
// right-aligned before the position line.
void PaintPositionColumn(QPainter& painter, const CSeqEditor& editor)
{
    for (int row = 0; row < editor.DrawnRows(); ++row) {
        const int y = sg::RowY(row);
        painter.fillRect(0, y, sg::PositionLineX, sg::RowHeight, GridColour(editor.PositionRowColour(row)));
        painter.drawText(QRect(0, y, sg::PositionTextRight, sg::RowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(editor.RowPosition(row)));
    }
}

// track is the model's track number and k is its column on screen. The header goes in the band
// above HeaderLineY, and each cell's text is looked up at its row's position.
void PaintTrackColumn(QPainter& painter, const CSeqEditor& editor, int track, int k)
{
    const int left = sg::ColumnLineX(k) + 1;
    painter.drawText(QRect(left, 0, sg::ColumnWidth, sg::HeaderLineY), Qt::AlignCenter | Qt::TextSingleLine,
                     TextOf(editor.HeaderText(track)));
    for (int row = 0; row < editor.DrawnRows(); ++row) {
        const int y = sg::RowY(row);
        // The text is clipped to the cell; the next column's line follows.
        painter.drawText(QRect(left + sg::CellTextInset - 1, y, sg::ColumnWidth - sg::CellTextInset, sg::RowHeight - 1),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         TextOf(editor.CellText(track, editor.RowPosition(row))));
    }
}

// Every other pixel across the width.
void PaintDottedLine(QPainter& painter, int y, int width)
{
    // One-pixel dots at even x: a width of 5 gives dots at 0, 2 and 4.
    for (int x = 0; x < width; x += 2)
        painter.fillRect(x, y, 1, 1, Qt::black);
}

}  // namespace

// StrongFocus lets both a click and Tab bring the keys here. WA_OpaquePaintEvent holds because
// every paint fills the whole rectangle first.
CSeqEditorView::CSeqEditorView(CSeqEditor& editor, QWidget* parent)
    : QWidget(parent), editor(editor), font("Arial")
{
    font.setPointSize(8);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The model gets a size before any resize event comes.
    editor.SetClientSize(width(), height());
}

void CSeqEditorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The lines span the size the model was given, not rect().
    const int width = editor.ClientWidth();
    const int height = editor.ClientHeight();
    painter.fillRect(rect(), GridColour(pg::Background));
    painter.setFont(font);
    painter.setPen(GridColour(pg::Text));
    PaintPositionColumn(painter, editor);
    const std::vector<int> tracks = editor.DrawnTracks();
    for (size_t k = 0; k < tracks.size(); ++k)
        PaintTrackColumn(painter, editor, tracks[k], static_cast<int>(k));

    // The vertical lines are drawn after the text, so they lie over it.
    painter.fillRect(sg::PositionLineX, 0, 1, height, Qt::black);
    for (size_t k = 0; k < tracks.size(); ++k)
        painter.fillRect(sg::ColumnLineX(static_cast<int>(k) + 1), 0, 1, height, Qt::black);
    painter.fillRect(0, sg::HeaderLineY, width, 1, Qt::black);
    for (const CSeqEditor::Marker& marker : editor.Markers()) {
        if (marker.dotted)
            PaintDottedLine(painter, marker.y, width);
        else
            painter.fillRect(0, marker.y, width, 1, Qt::black);
    }

    // Last, so the inversion covers everything drawn before it.
    InvertCursorAndPlayBand(painter, editor);
}

void CSeqEditorView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    editor.SetClientSize(width(), height());
    // Runs only after the model has been given the new size.
    editor.UpdatePlayLine();
}

void CSeqEditorView::keyPressEvent(QKeyEvent* event)
{
    // Accepted, so the key does not travel on to the parent widgets.
    editor.OnKey(TranslateKey(*event));
    event->accept();
}

void CSeqEditorView::mousePressEvent(QMouseEvent* event)
{
    // Any button press takes the focus, but only the left button reaches the model.
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton)
        editor.OnLButtonDown(event->position().toPoint().x(), event->position().toPoint().y());
    event->accept();
}

bool CSeqEditorView::focusNextPrevChild(bool) { return false; }
