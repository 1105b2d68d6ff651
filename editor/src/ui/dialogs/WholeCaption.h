// Message boxes whose caption shows whole. Qt sizes a box for its text and
// buttons, and for the caption only in the box's own font; a window
// manager's title bar sets the caption larger and bold beside its icon and
// buttons, so a short text under a long caption (the question of a "No
// undo!" box) had its caption cut. User-interface thread only.
#pragma once

class QFont;
class QMessageBox;
class QString;

// The width a title bar needs for the caption: the caption in a bold font
// a size above font, the window's icon and three buttons.
int CaptionBarWidth(const QString& caption, const QFont& font);
// Makes the box at least that wide. Call it once the box's icon, texts and
// buttons are set (setting them lays the box out anew).
void FitCaption(QMessageBox& box);
