// The five song windows of the main window in their creation order, each
// with its title and the View command that brings it up.
#pragma once

#include "ui/CommandIds.h"
#include "ui/MainFrame.h"

struct SongWindowInfo {
    SongWindow which;
    const char* title;
    int command;
};

inline constexpr SongWindowInfo SongWindows[] = {
    {SongWindow::Machines, "Machines", cmd::ViewMachines},
    {SongWindow::Patterns, "Pattern Editor", cmd::ViewPatterns},
    {SongWindow::WaveTable, "Wavetable", cmd::ViewWaveTable},
    {SongWindow::Sequence, "Sequence Editor", cmd::ViewSequence},
    {SongWindow::Info, "Info", cmd::ViewInfo},
};
