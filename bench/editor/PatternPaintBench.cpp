// Painting the pattern editor's grid: a 64-row pattern of a tracker-like
// machine with 16 tracks, every row holding a note, painted whole into an
// image as the window's paint does it, under Qt's offscreen platform.
#include "core/edits/MachineEdits.h"
#include "core/edits/ParameterEdits.h"
#include "core/edits/PatternEdits.h"
#include "core/pattern/PatternEditor.h"
#include "core/session/ChangeStream.h"
#include "ui/pattern/PatternPainter.h"

#include <graph/MachineType.h>
#include <graph/MasterMachine.h>
#include <hostmachine/HostMachine.h>
#include <pattern/Pattern.h>
#include <song/Song.h>

#include "../support/OffscreenQtMain.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

namespace {

// Each track of the pattern has five parameter columns, so one painted grid holds 64 × 16 × 5 =
// 5120 track cells.
constexpr int Tracks = 16;
constexpr int Rows = 64;

const CParamDesc subdivParam{ParamTypeByte, "Subdiv", "Subdivide", 1, 15, 0, ParamFlagState, 6};
const CParamDesc noteParam{ParamTypeNote, "Note", "Note", 1, 0x9C, 0, 0, 0};
const CParamDesc waveParam{ParamTypeByte, "Wave", "Wave", 1, 200, 0, ParamFlagWave, 0};
const CParamDesc volumeParam{ParamTypeByte, "Volume", "Volume", 0, 0xFE, 0xFF, 0, 0};
const CParamDesc effectParam{ParamTypeByte, "Effect", "Effect", 1, 15, 0, 0, 0};
const CParamDesc dataParam{ParamTypeByte, "Effect Data", "Effect Data", 0, 255, -1, 0, 0};
// The first entry is the one global parameter; the other five are the per-track columns, in this
// order, as the 1 and 5 in samplerDesc divide them.
const CParamDesc* const trackerParams[] = {&subdivParam, &noteParam,   &waveParam,
                                           &volumeParam, &effectParam, &dataParam};

// Points the plugin's global and track value arrays at its own buffers: one byte for the global
// and five bytes for each of the 16 tracks.
struct Sampler : CMachinePlugin {
    uint8_t global[1] = {};
    uint8_t tracks[Tracks * 5] = {};
    Sampler()
    {
        globalValues = global;
        trackValues = tracks;
    }
};

// Resolves the two type names the song asks for; any other name yields nullptr.
struct Types : CMachineTypeFinder {
    CMachineDesc samplerDesc{MachineKindGenerator, 12, 0, 1, Tracks, 1, 5, trackerParams, 0, nullptr,
                             "Sampler", "Sampler", "Bench", nullptr};
    CMachineType master{MachineKindMaster, "Master", nullptr, &MasterMachineDescription(), nullptr};
    CMachineType sampler{MachineKindGenerator, "Sampler", nullptr, &samplerDesc,
                         [] { return static_cast<CMachinePlugin*>(new Sampler); }};
    const CMachineType* FindMachineType(std::string_view name) const override
    {
        return name == "Master" ? &master : name == "Sampler" ? &sampler : nullptr;
    }
};

// Every frame callback does nothing, so the editor runs without a window behind it.
struct NoFrame final : IPatternFrame {
    void SetStatusText(int, const std::string&) override {}
    void SetOctave(int) override {}
    void SelectWave(int) override {}
    void FillPatterns(const std::vector<std::string>&) override {}
    void SelectPattern(const std::string&) override {}
    void PrevMachine() override {}
    void NextMachine() override {}
    void PrevPattern() override {}
    void NextPattern() override {}
    void PrevWave() override {}
    void NextWave() override {}
};

// All setup runs once, before the timed loop; each iteration only paints.
void PaintPattern(benchmark::State& state)
{
    Types types;
    CSong song(&types);
    song.OnNewDocument();
    CHostMachine* machine = song.NewMachine("Sampler", "Lead");
    machine->SetTrackCount(Tracks);
    CChangeStream changes;
    CMachineEditorStates states;
    CMachineEdits machineEdits(song, changes);
    CPatternEdits edits(song, machineEdits, states, changes);
    CParameterEdits parameterEdits(machineEdits, changes);
    NoFrame frame;
    CPatternEditor editor(song, states, edits, machineEdits, parameterEdits, frame);
    CPattern* pattern = edits.NewPattern(machine, "00", Rows);
    for (int row = 0; row < Rows; ++row) {
        for (int track = 0; track < Tracks; ++track) {
            // Track column 0 is the note, 0x31 + (row + track) % 12; row 5, track 3 gives 0x39.
            // Column 1 is the wave (1 to 16) and column 2 the volume, so every row has three cells
            // set per track.
            pattern->SetValue(row, ParameterGroupTrack, track, 0, 0x31 + (row + track) % 12);
            pattern->SetValue(row, ParameterGroupTrack, track, 1, 1 + track);
            pattern->SetValue(row, ParameterGroupTrack, track, 2, 0x80);
        }
    }
    // The machine is shown first so that the name "00" is looked up among its patterns.
    editor.ShowMachine(machine);
    editor.SetPattern("00");
    // The global column plus 16 track columns, in characters, converted to pixels, so the image
    // holds the whole grid with no scrolling.
    const int width = patterngrid::CharX(pattern->GetColumnWidth(ParameterGroupGlobal) +
                                         Tracks * pattern->GetColumnWidth(ParameterGroupTrack));
    const int height = patterngrid::LineY(Rows);
    // Makes the editor's view as large as the image, so that every row and column falls inside the
    // painted area.
    editor.SetClientSize(width, height);
    QImage image(width, height, QImage::Format_RGB32);
    // Built once so that font setup is not timed.
    QFont font = PatternGridFont();
    for (auto _ : state) {
        // The painter is ended before the bits are touched, so each iteration's paint is complete.
        QPainter painter(&image);
        PaintPatternGrid(painter, editor, font, image.rect());
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    // Counts every track cell, including the two columns per track left empty.
    state.counters["cells"] = static_cast<double>(Rows * Tracks * 5);
}

BENCHMARK(PaintPattern)->Name("PaintPattern/64rows/16tracks")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchqt::RunBenchmarks(argc, argv); }
