// Paints the pattern editor's grid from its model: row numbers, the track
// headers, the values on their row colours, the separator lines, then the
// cursor and the play band inverted.
#pragma once

#include <QFont>

class CPatternEditor;
class QPainter;
class QRect;

// The fixed-pitch font of the grid, spaced to exactly one character cell.
QFont PatternGridFont();

// clip: the area to paint, in client pixels.
void PaintPatternGrid(QPainter& painter, const CPatternEditor& editor, const QFont& font, const QRect& clip);
