// Paints a machine graph scene: background, connections with their arrows
// and channel letters, machine boxes with their texts and pan bars, then the
// rubber band and the amp slider of a running drag.
#pragma once

#include <QFont>

class QPainter;
class QRect;
struct GraphScene;

// The bold face the boxes and letters are written in.
QFont MachineGraphFont();

void PaintMachineGraph(QPainter& painter, const QRect& area, const GraphScene& scene, const QFont& font);
