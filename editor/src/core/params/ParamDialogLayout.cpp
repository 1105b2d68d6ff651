/*
 * Computes the Parameters dialog's row rectangles from a row index and the client width, finds the
 * row under a y, and builds the context menu and maps its bind ids back to controller indexes.
 */
#include "core/params/ParamDialogLayout.h"

namespace {

constexpr int LabelLeft = 4;
constexpr int LabelWidth = 100;
constexpr int SliderLeft = 100;
constexpr int ValueWidth = 90;

int RowTop(int index) { return ParamRowHeight * index + ParamRowsTop; }

}  // namespace

ParamRect ParamLabelRect(int index) { return {LabelLeft, RowTop(index), LabelWidth, ParamRowHeight}; }

ParamRect ParamSliderRect(int index, int clientWidth)
{
    // 198 is the slider's left edge of 100 plus the 98 pixels kept on the right. A width under 5
    // becomes 4, so a client width of 200 gives 2, which becomes 4.
    int width = clientWidth - 198;
    return {SliderLeft, RowTop(index), width < 5 ? 4 : width, ParamRowHeight};
}

ParamRect ParamValueRect(int index, int clientWidth)
{
    return {clientWidth - ValueWidth, RowTop(index), ValueWidth, ParamRowHeight};
}

int ParamRowAt(int y, int rowCount)
{
    if (y < ParamRowsTop)
        return -1;
    // Integer division: y 4..19 is row 0 and y 20 is row 1. A y past the last row gives -1.
    int row = (y - ParamRowsTop) / ParamRowHeight;
    return row < rowCount ? row : -1;
}

ParamMenu BuildParamMenu(const std::vector<MidiControllerBinding>& controllers)
{
    ParamMenu menu;
    menu.bindTitle = "&Bind to MIDI Controller";
    if (controllers.empty())
        menu.bindItems.push_back({"(no controllers defined)", ParamNoControllersId, false});
    // Only the 1000 ids from ParamBindFirstId up to ParamBindEndId exist, so controllers past the
    // thousandth get no item.
    for (size_t i = 0; i < controllers.size() && ParamBindFirstId + static_cast<int>(i) < ParamBindEndId; ++i)
        menu.bindItems.push_back({controllers[i].name, ParamBindFirstId + static_cast<int>(i), true});
    menu.unbindAll = {"&Unbind All", ParamUnbindAllId, true};
    return menu;
}

int ParamBindIndex(int id, size_t controllerCount)
{
    if (id < ParamBindFirstId || id >= ParamBindEndId)
        return -1;
    size_t index = static_cast<size_t>(id - ParamBindFirstId);
    // An id inside the range but past the list's end, for example after the list shrank, gives -1.
    return index < controllerCount ? static_cast<int>(index) : -1;
}
