/*
 * Draws a prepared GraphScene onto a QPainter: the scene already holds every rectangle, point,
 * colour index and flag, and this code only turns them into Qt types and fills or strokes them.
 * PaintMachineGraph fills the area, then draws connections, then machine boxes over their line
 * ends, then the rubber band and amp slider of a drag, so each later item covers the earlier ones.
 * The pen stays black throughout except inside DrawBumpEdge, which sets it back to black when
 * done.
 */
#include "ui/machines/MachineGraphPainter.h"

#include "core/machines/MachineGraphScene.h"

#include <QPainter>
#include <QPolygon>

namespace {

QColor ColourOf(const Rgb& rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

QRect RectOf(const GraphRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

QPoint PointOf(const GraphPoint& p) { return QPoint(p.x, p.y); }

// Left to right, each part only where it has width.
void FillSpan(QPainter& painter, int from, int to, int top, int height, const QColor& colour)
{
    // An empty or reversed span draws nothing, as when the knob sits at the bar's left edge.
    if (to > from)
        painter.fillRect(QRect(from, top, to - from, height), colour);
}

void DrawConnection(QPainter& painter, const SceneConnection& line)
{
    painter.drawLine(PointOf(line.from), PointOf(line.to));
    if (!line.arrow)
        return;
    const QPoint corners[3] = {PointOf(line.arrow->corners[0]), PointOf(line.arrow->corners[1]),
                               PointOf(line.arrow->corners[2])};
    // The brush stays white until DrawMachine sets it to NoBrush for its outline.
    painter.setBrush(Qt::white);
    painter.drawPolygon(corners, 3);
    // A letter of 0 or a space shows no text in the arrow.
    if (line.letter != 0 && line.letter != ' ')
        painter.drawText(RectOf(line.arrow->letterBox), Qt::AlignCenter | Qt::TextSingleLine,
                         QString(QChar(line.letter)));
}

void DrawPanBar(QPainter& painter, const SceneMachine& machine)
{
    const GraphRect& bar = machine.panBar;
    const QColor colour = ColourOf(PanBarColours[machine.kind]);
    // The bar is drawn as three parts: colour from bar.left to k, PanKnobWidth of black, colour
    // from k + PanKnobWidth to bar.right. Example: bar 10..50 with k = 30 gives colour 10..30,
    // black from 30, colour after it to 50.
    const int k = machine.knobLeft;
    FillSpan(painter, bar.left, k, bar.top, bar.Height(), colour);
    painter.fillRect(QRect(k, bar.top, PanKnobWidth, bar.Height()), Qt::black);
    FillSpan(painter, k + PanKnobWidth, bar.right, bar.top, bar.Height(), colour);
}

void DrawMachine(QPainter& painter, const SceneMachine& machine)
{
    const QRect box = RectOf(machine.box);
    painter.fillRect(box, ColourOf(MachineBoxColours[machine.kind]));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel drawRect covers one pixel beyond width and height, so the rectangle is shrunk by
    // one to keep the outline on the filled box.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(machine.text));
    if (machine.hasPanBar)
        DrawPanBar(painter, machine);
}

// A raised outer ring and a sunken inner one.
void DrawBumpEdge(QPainter& painter, QRect r)
{
    const QColor light(255, 255, 255), shadow(128, 128, 128);
    // Two passes: the outer ring light top-left and shadow bottom-right, then one pixel inward
    // with the colours swapped.
    for (bool outer : {true, false}) {
        const QColor& topLeft = outer ? light : shadow;
        const QColor& bottomRight = outer ? shadow : light;
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
        // r is a copy, so shrinking it here touches only this function.
        r.adjust(1, 1, -1, -1);
    }
    painter.setPen(Qt::black);
}

void DrawAmpSlider(QPainter& painter, const SceneOverlay& overlay)
{
    const GraphRect& r = overlay.sliderRect;
    const int t = overlay.knobTop;
    // White above the knob only when the knob is below the slider's top. Example: top 0, bottom
    // 100, knobTop 40: white 0..40, black from 40 for AmpKnobHeight, white from there to 100.
    if (t > r.top)
        painter.fillRect(QRect(r.left, r.top, r.Width(), t - r.top), Qt::white);
    painter.fillRect(QRect(r.left, t, r.Width(), AmpKnobHeight), Qt::black);
    if (t < r.bottom - AmpKnobHeight)
        painter.fillRect(QRect(r.left, t + AmpKnobHeight, r.Width(), r.bottom - t - AmpKnobHeight), Qt::white);
    // The edge is drawn last, over the border pixels of the fills.
    DrawBumpEdge(painter, RectOf(r));
}

}  // namespace

QFont MachineGraphFont()
{
    QFont font("Arial");
    // A pixel size keeps the text the same size in pixels whatever the screen's resolution.
    font.setPixelSize(13);
    font.setBold(true);
    return font;
}

void PaintMachineGraph(QPainter& painter, const QRect& area, const GraphScene& scene, const QFont& font)
{
    painter.fillRect(area, ColourOf(GraphBackground));
    // Off so that one-pixel lines and edges land on whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (const SceneConnection& line : scene.connections)
        DrawConnection(painter, line);
    for (const SceneMachine& machine : scene.machines)
        DrawMachine(painter, machine);
    if (scene.overlay.band)
        painter.drawLine(PointOf(scene.overlay.bandFrom), PointOf(scene.overlay.bandTo));
    if (scene.overlay.slider)
        DrawAmpSlider(painter, scene.overlay);
}
