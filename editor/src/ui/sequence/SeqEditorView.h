// The sequence editor's grid: paints the model (the position column, the
// track columns, the loop and song end lines, the cursor and the play band)
// and hands it the keys and clicks. The keys that are chords of the main
// window never arrive here.
#pragma once

#include <QFont>
#include <QWidget>

class CSeqEditor;

class CSeqEditorView : public QWidget {
public:
    explicit CSeqEditorView(CSeqEditor& editor, QWidget* parent = nullptr);

    CSeqEditor& Editor() { return editor; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Tab and Shift+Tab never take the keyboard away from the grid.
    bool focusNextPrevChild(bool next) override;

private:
    CSeqEditor& editor;
    QFont font;
};
