// Where the Parameters dialog puts its rows, how large it makes itself, and
// what its context menu offers. Pixels of the dialog's client area.
#pragma once

#include <midi/MidiControllerBinding.h>

#include <string>
#include <vector>

struct ParamRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ParamRect&) const = default;
};

inline constexpr int ParamDialogWidth = 394;
inline constexpr int ParamRowHeight = 16;
inline constexpr int ParamRowsTop = 4;

// Row i lies at y = 16 i + 4: the label at x 4..104, the slider from x 100
// to 98 pixels short of the right edge (at least 4 wide), the value text in
// the last 90 pixels.
ParamRect ParamLabelRect(int index);
ParamRect ParamSliderRect(int index, int clientWidth);
ParamRect ParamValueRect(int index, int clientWidth);

// The client size that holds every row: the dialog never scrolls.
inline int ParamDialogHeight(int rows) { return ParamRowHeight * rows + 8; }

// The row under a point at y, or -1 above the first row or below the last.
int ParamRowAt(int y, int rowCount);

// The context menu: a popup "&Bind to MIDI Controller" with one item per
// named controller (ids from ParamBindFirstId) or the greyed
// "(no controllers defined)", then "&Unbind All".
inline constexpr int ParamBindFirstId = 13000;
inline constexpr int ParamBindEndId = 14000;
inline constexpr int ParamNoControllersId = 32830;
inline constexpr int ParamUnbindAllId = 32831;

struct ParamMenuItem {
    std::string text;
    int id = 0;
    bool enabled = true;
    bool operator==(const ParamMenuItem&) const = default;
};

struct ParamMenu {
    std::string bindTitle;
    std::vector<ParamMenuItem> bindItems;
    ParamMenuItem unbindAll;
};

ParamMenu BuildParamMenu(const std::vector<MidiControllerBinding>& controllers);
// The controller list index of a bind command, or -1.
int ParamBindIndex(int id, size_t controllerCount);
