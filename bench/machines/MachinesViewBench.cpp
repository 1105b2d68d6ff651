// Cost of the machine graph window with a graph of 100 machines: building
// its picture from the song, painting it into an image as the window does,
// and finding the machine or connection under the mouse.
#include "core/machines/MachineGraphScene.h"
#include "ui/machines/MachineGraphPainter.h"

#include "graph/SongGraph.h"
#include "hostmachine/HostMachine.h"

#include "../support/BenchMachines.h"
#include "../support/OffscreenQtMain.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

namespace {

constexpr GraphSize ViewSize{1200, 900};

// 80 generators into 19 effects into the master, on a grid that fills the window.
struct BenchGraph : benchmachines::Graph {
    BenchGraph()
    {
        CHostMachine* master = Add(masterType, "Master", 0.0f, 0.0f);
        std::vector<CHostMachine*> effects;
        for (int e = 0; e < 19; ++e) {
            effects.push_back(Add(fxType, "Effect " + std::to_string(e), -0.9f + 0.1f * e, 0.3f));
            ConnectMachines(effects.back(), master, ConnectionPanCentre);
        }
        for (int g = 0; g < 80; ++g) {
            CHostMachine* gen = Add(genType, "Gen " + std::to_string(g), -0.9f + 0.09f * (g % 20), -0.9f + 0.25f * (g / 20));
            ConnectMachines(gen, effects[static_cast<size_t>(g % 19)], ConnectionPanCentre);
            if (g % 4 == 0)
                ConnectMachines(gen, master, g * 400);
        }
    }
    CHostMachine* Add(const CMachineType& type, const std::string& name, float x, float y)
    {
        CHostMachine* machine = Graph::Add(type);
        machine->Rename(name);
        machine->x = x;
        machine->y = y;
        return machine;
    }
};

// Points spread over the window, most of them on nothing.
std::vector<GraphPoint> Probes()
{
    std::vector<GraphPoint> points;
    for (int y = 0; y < ViewSize.height; y += 45)
        for (int x = 0; x < ViewSize.width; x += 60)
            points.push_back({x, y});
    return points;
}

void BuildScene(benchmark::State& state)
{
    BenchGraph graph;
    GraphScene scene;
    for (auto _ : state) {
        BuildGraphScene(graph, ViewSize, scene);
        benchmark::DoNotOptimize(scene.machines.data());
    }
}

void PaintGraph(benchmark::State& state)
{
    BenchGraph graph;
    GraphScene scene;
    QImage image(ViewSize.width, ViewSize.height, QImage::Format_RGB32);
    const QFont font = MachineGraphFont();
    for (auto _ : state) {
        BuildGraphScene(graph, ViewSize, scene);
        QPainter painter(&image);
        PaintMachineGraph(painter, image.rect(), scene, font);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Every probe point once per iteration.
template <typename HitTest>
void HitTestAll(benchmark::State& state, HitTest hitTest)
{
    BenchGraph graph;
    const std::vector<GraphPoint> points = Probes();
    for (auto _ : state)
        for (GraphPoint p : points)
            benchmark::DoNotOptimize(hitTest(graph, ViewSize, p));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}

void HitTestMachines(benchmark::State& state) { HitTestAll(state, HitTestMachine); }
void HitTestConnections(benchmark::State& state) { HitTestAll(state, HitTestConnection); }

}  // namespace

BENCHMARK(BuildScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(PaintGraph)->Unit(benchmark::kMicrosecond);
BENCHMARK(HitTestMachines)->Unit(benchmark::kMicrosecond);
BENCHMARK(HitTestConnections)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return benchqt::RunBenchmarks(argc, argv); }
