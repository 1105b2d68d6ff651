// The pattern editor: one pattern of one machine as a grid of text, one line
// per row, with a cursor that visits every digit, the keys that move it and
// type notes and values, vertical and horizontal scrolling, the play line of
// the sequence track that plays the pattern, and the status texts of the
// cursor cell. Qt-free: a view paints what this model holds and forwards
// the keys; the model tells the view which pixels changed.
//
// Columns form three groups, always in this order: 0 the input columns (one
// per input connection: amp, and pan for the master), 1 the global column,
// 2 the track columns. All columns form one horizontal sequence; the view
// starts at the first visible one. The cursor, the top row and the first
// visible column belong to the shown machine and travel with it.
//
// User-interface thread only. Cells go through the session's pattern edits
// (atomic, taken by the player at its next read of the row); the play line
// reads the playing track's row, which the player moves meanwhile.
#pragma once

#include "core/input/KeyInput.h"
#include "core/pattern/BlockValues.h"
#include "core/pattern/PatternClipboard.h"
#include "core/pattern/PatternGeometry.h"
#include "core/session/MachineEditorStates.h"

#include <array>
#include <string>
#include <vector>

class CHostMachine;
class CPattern;
class CPatternEdits;
class CSong;
class CMachineEdits;
class CParameterEdits;
struct CParamDesc;
struct PatternCellWrite;

// What the editor asks of its window.
class IPatternView {
public:
    virtual void InvalidateAll() = 0;
    virtual void InvalidateRect(const patterngrid::PixelRect& rect) = 0;
    // The vertical scroll bar: range 0..max (shown disabled at 0) and position.
    virtual void SetScrollBar(int max, int position) = 0;

protected:
    ~IPatternView() = default;
};

// What the editor asks of the frame around it: the status panes and lists.
class IPatternFrame {
public:
    virtual void SetStatusText(int pane, const std::string& text) = 0;
    virtual void SetOctave(int octave) = 0;
    virtual void SelectWave(int wave) = 0;
    // The pattern list holds the machine's pattern names, none selected.
    virtual void FillPatterns(const std::vector<std::string>& names) = 0;
    virtual void SelectPattern(const std::string& name) = 0;
    virtual void PrevMachine() = 0;
    virtual void NextMachine() = 0;
    virtual void PrevPattern() = 0;
    virtual void NextPattern() = 0;
    virtual void PrevWave() = 0;
    virtual void NextWave() = 0;

protected:
    ~IPatternFrame() = default;
};

// The block selection's marks (set by the block operations).
struct PatternSelection {
    // 0 none, 1 one parameter, 2 one track, 3 one group, 4 all groups.
    int mode = 0;
    int param = 0;
    int column = 0;
    int group = 0;
    int startRow = -1;
    int endRow = -1;
};

class CPatternEditor {
public:
    static constexpr int EditStep = 1;
    static constexpr int PageRows = 16;
    static constexpr int OctaveMax = 9;

    CPatternEditor(CSong& song, CMachineEditorStates& states, CPatternEdits& edits, CMachineEdits& machineEdits,
                   CParameterEdits& parameterEdits, IPatternFrame& frame);

    void SetView(IPatternView* view) { this->view = view; }
    // The client area in pixels: the visible rows and characters follow.
    void SetClientSize(int width, int height);
    int ClientWidth() const { return clientWidth; }
    int ClientHeight() const { return clientHeight; }
    int VisibleRows() const { return visibleRows; }
    int VisibleWidth() const { return visibleWidth; }

    // Showing a machine (by name, as the lists give it; none when there is
    // no such machine) and one of its patterns (empty: none).
    void SetMachine(const std::string& name);
    void ShowMachine(CHostMachine* machine);
    void SetPattern(const std::string& name);
    CHostMachine* Machine() const { return machine; }
    CPattern* Pattern() const;
    // Lets go of the machine and pattern without touching either: the song
    // was cleared or loaded, or changes were lost.
    void Forget();

    // The shown machine's base octave and current wave.
    int BaseOctave() const;
    int CurrentWave() const;
    void SetBaseOctave(int octave);
    void SetCurrentWave(int wave);

    // What the change stream tells, through the frame.
    void OnColumnsRemoved(const CHostMachine* changed);
    void OnLayoutChanged(const CHostMachine* changed);
    void OnPatternsChanged(const CHostMachine* changed);
    void OnCellsChanged(const CHostMachine* changed, int row, int rows, int group, int column);
    void UpdatePlayLine();
    // Takes the play band away until the next UpdatePlayLine finds a row.
    void LiftPlayLine() { DrawPlayLine(-1); }
    // -1 when no band is shown.
    int PlayLineY() const { return playLineY; }

    // A key press: its key-down part, then its character. Alt chords are
    // not the editor's.
    void OnKey(const KeyInput& key);
    void OnKeyDown(const KeyInput& key);
    void OnChar(char character);
    // The user moved the scroll bar.
    void OnVScroll(int position);

    // Cursor movement.
    void CursorDown(int n);
    void CursorUp(int n);
    void CursorRight();
    void CursorLeft();
    void NextTrack();
    void PrevTrack();
    void OnHome();
    // Value entry at the cursor; each moves the cursor down by the edit step.
    void EnterNote(int keyIndex);
    void EnterOctave(int octave);
    void EnterNoteOff();
    void EnterSwitch(int value);
    void EnterByteDigit(int digit);
    void EnterWordDigit(int digit);
    void ClearValue();
    // Rows of the cursor's column; the cursor stays.
    void DeleteRow();
    void InsertRow();

    // Block marks and the operations on the block (PatternEditorBlock.cpp).
    // Ctrl+B and Ctrl+E set the start and end marks at the cursor row; on
    // the row marked already they widen the block (parameter, track, group,
    // all groups, parameter again). Ctrl+U takes the marks away.
    void MarkBlockBegin();
    void MarkBlockEnd();
    void Unmark();
    void CycleSelectionMode();
    // Shift+Down and Shift+Up: the block grows with the cursor.
    void SelectDown() { SelectStep(true); }
    void SelectUp() { SelectStep(false); }
    // Rows strictly between the marked rows s and e of one parameter take
    // values on the line from row s's value to row e's (Ctrl+I).
    void Interpolate(int group, int column, int param, int startRow, int endRow);
    // Every value of the block, or the cursor value without one, a step up
    // or down (Shift+keypad plus and minus) or drawn at random (Ctrl+R).
    void Transpose(int step);
    void Randomize();
    // The clipboard commands. Paste is false (nothing written) when the
    // clipboard's block does not fit here: another machine type or row
    // layout, another group or parameter, other track or input counts.
    bool CanCopy() const;
    bool CanPaste() const;
    void Copy();
    void Cut();
    bool Paste();
    const PatternClipboard& Clipboard() const { return clipboard; }
    CBlockRandom& Random() { return random; }

    // Pattern and track commands after their questions and dialogs
    // (PatternEditorCommands.cpp). The strings are the message to tell
    // ("Invalid length", "Invalid name", ...), empty when done.
    std::string CreatePattern(const std::string& name, const std::string& lengthText);
    // A copy of the shown pattern, of its length.
    std::string CreateCopy(const std::string& name);
    std::string ChangeProperties(const std::string& name, const std::string& lengthText);
    // After "sure?" was answered yes: the shown pattern goes and the
    // machine's first remaining pattern is shown.
    void RemoveShownPattern();
    // The shown machine's track count one up, or (after "sure?") one down,
    // within its type's range; the cursor stays on a cell that exists.
    void AddTrack();
    void DeleteLastTrack();
    // The shown generator becomes the soloed one, or none when it is.
    void ToggleSolo();
    // When the commands are enabled: a pattern shown; a pattern of a
    // machine other than the master; a generator (checked when soloed).
    bool HasPattern() const { return machine && Pattern(); }
    bool CanChangeTracks() const;
    bool CanSolo() const;
    bool IsSoloed() const;
    // The length the pattern dialog proposes next; its OK stores it.
    std::string rememberedLength = "16";

    // State, for the view and the tests.
    const PatternCursor& Cursor() const { return cursor; }
    int TopRow() const { return topRow; }
    int FirstGroup() const { return firstGroup; }
    int FirstColumn() const { return firstColumn; }
    int HomeStage() const { return homeStage; }
    PatternSelection selection;
    bool selectionBegins = false;

    // Groups, columns and cells.
    int NextGroup(int group) const;
    int PrevGroup(int group) const;
    bool IsUsableGroup(int group) const;
    bool CursorCellValid() const;
    const CParamDesc* ParamDescOf(int group, int param) const;
    // The value of a cell of the shown pattern; -1 outside it.
    int Value(int row, int group, int column, int param) const;

    // Geometry in characters right of the row numbers; -1 for a column
    // before the first visible one.
    struct DrawnColumn {
        int group;
        int column;
        int x;
        int width;
    };
    // The columns drawn: from the first visible one while they start
    // inside the visible width.
    std::vector<DrawnColumn> DrawnColumns() const;
    int ColumnX(int group, int column) const;
    int CellX(int group, int column, int param) const;
    int CursorX() const;
    patterngrid::PixelRect CellRect(int row, int group, int column, int param) const;
    patterngrid::PixelRect CursorRect() const;
    patterngrid::PixelRect PlayBandRect(int y) const;
    bool IsSelected(int row, int group, int column, int param) const;

    // The three status texts of the cursor cell: row, value, description.
    std::array<std::string, 3> StatusTexts() const;
    void UpdateStatus();

    void ScrollDown(int n);
    void ScrollUp(int n);
    void ScrollToCursorColumn();
    void UpdateScrollBar();

private:
    struct ColumnRef {
        int group;
        int column;
    };
    std::vector<ColumnRef> ColumnOrder() const;
    int FirstVisibleIndex(const std::vector<ColumnRef>& order) const;
    static int IndexOf(const std::vector<ColumnRef>& order, int group, int column);
    int WidthOf(int group) const;
    int ScrollMax() const;

    MachineEditorState* State() const;
    void SavePlace();
    void RestorePlace();
    void NormalizeCursor();
    void UpdateCursor();
    void InvalidateAll();
    void DrawPlayLine(int y);
    void FillPatternList();
    int FollowerOf(int group, int param) const;
    void Store(int row, int group, int column, int param, int value);
    void StoreFollower(int value);
    void EnterValue(const KeyInput& key);
    void StepTrack(bool next);
    void EnterNibble(int digit, int shift, int mask, bool waveStep);
    // The cells of the block (or the cursor cell), in the order group,
    // column, parameter, row; rows and columns not in the pattern left out.
    std::vector<PatternCellWrite> BlockCells() const;
    // A mark at the cursor row: the block's first (begin) or last row.
    void Mark(bool begin);
    void SelectStep(bool down);
    // The columns from the given one of a group as the clipboard records them.
    PatternClipboard::Group ClipGroupOf(int group, int columns, int param) const;
    std::vector<int> RowTypes(int group) const;
    bool CopyBlock();
    // The clipboard's cells, as copied from or pasted to (row, first column
    // and parameter): value from the clipboard, or its no-value when cut.
    std::vector<PatternCellWrite> ClipCells(int row, int column, int param, bool cut) const;
    std::string NewPatternRefusal() const;

    CSong& song;
    CMachineEditorStates& states;
    CPatternEdits& edits;
    CMachineEdits& machineEdits;
    CParameterEdits& parameterEdits;
    IPatternFrame& frame;
    IPatternView* view = nullptr;

    CHostMachine* machine = nullptr;
    int clientWidth = 0;
    int clientHeight = 0;
    int visibleRows = 0;
    int visibleWidth = 0;
    int topRow = 0;
    int firstGroup = 0;
    int firstColumn = 0;
    PatternCursor cursor;
    PatternCursor drawnCursor;
    int homeStage = 0;
    int playLineY = -1;
    PatternClipboard clipboard;
    CBlockRandom random;
};
