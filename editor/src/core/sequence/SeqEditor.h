// The sequence editor: the song's sequence tracks as columns, one row per
// Step song positions, each cell showing the event that starts at the row's
// position; a cursor cell (a track and a position) at which keys place and
// clear events and insert and delete rows; the loop start, loop end and
// song end set at the cursor; the play position set from the position
// column and shown as a band; tracks added, deleted and reordered; and the
// pattern list of the cursor track's machine with the key of each item.
// Qt-free: a view paints what this model holds and forwards the input; the
// model tells it which pixels changed.
//
// Indexes stay valid: the cursor track and the first shown track are brought
// back into the song's tracks whenever the tracks change, whoever changed
// them (these keys, another view, a machine's removal, File New or Open),
// and before each use. Positions stay within the positions a track can hold.
//
// User-interface thread only. Everything goes through the session's
// sequence edits; the play line reads the song's play position, which the
// player moves meanwhile.
#pragma once

#include "core/input/KeyInput.h"
#include "core/pattern/PatternGeometry.h"
#include "core/sequence/SeqPatternList.h"

#include <sequence/SeqTrack.h>

#include <array>
#include <string>
#include <vector>

class CHostMachine;
class CSequenceEdits;
class CSongSession;
struct SongChange;

// The grid's fixed geometry, in client pixels.
namespace seqgrid {
// The position column lies left of x = PositionLineX; the header above y = HeaderLineY.
inline constexpr int PositionLineX = 50;
inline constexpr int PositionTextRight = 48;
inline constexpr int HeaderLineY = 14;
inline constexpr int RowTop = 15;
inline constexpr int RowHeight = 14;
inline constexpr int ColumnWidth = 64;
// A cell's text starts this far right of its column's line.
inline constexpr int CellTextInset = 4;
// Clicks left of this x set the play position, right of it the cursor.
inline constexpr int CursorClickX = PositionLineX + CellTextInset;
inline constexpr int PlayBandHeight = 3;

constexpr int RowY(int row) { return RowTop + RowHeight * row; }
// The left line of the k-th shown track column.
constexpr int ColumnLineX(int k) { return PositionLineX + ColumnWidth * k; }
}  // namespace seqgrid

// What the editor asks of its window and frame.
class ISeqEditorView {
public:
    virtual void InvalidateAll() = 0;
    virtual void InvalidateRect(const patterngrid::PixelRect& rect) = 0;
    // The pattern list's items or its selection changed.
    virtual void ListChanged() = 0;
    virtual void StatusChanged() = 0;

protected:
    ~ISeqEditorView() = default;
};

class CSeqEditor {
public:
    static constexpr int DefaultStep = 16;
    static constexpr int PageRows = 16;
    static constexpr int StatusPanes = 2;
    // The cursor stays on positions an event can be placed at.
    static constexpr int LastPosition = MaxSequencePosition - 1;

    explicit CSeqEditor(CSongSession& session);
    ~CSeqEditor();
    CSeqEditor(const CSeqEditor&) = delete;
    CSeqEditor& operator=(const CSeqEditor&) = delete;

    void SetView(ISeqEditorView* view) { this->view = view; }
    // The client area: the whole rows and track columns that fit follow.
    void SetClientSize(int width, int height);

    // Input. A key: its key-down part, then its character; Alt chords are
    // not the editor's. Everything is ignored while the song has no track.
    void OnKey(const KeyInput& key);
    void OnKeyDown(const KeyInput& key);
    void OnChar(char character);
    void OnLButtonDown(int x, int y);
    // Positions per row (1 or more); the cursor goes to the top row.
    void SetStep(int positions);

    // The track commands. AddTrack: a new last track for the machine chosen
    // in the Select Machine dialog; the cursor stays.
    void AddTrack(CHostMachine* machine);
    bool CanDeleteTrack() const { return TrackCount() > 0; }
    // The cursor track, after the user said yes; the cursor goes to track 0.
    void DeleteTrack();

    // Cursor moves and event placement, as the keys use them.
    void MoveCursorDown(int positions);
    void MoveCursorUp(int positions);
    void MoveCursorRight();
    void MoveCursorLeft();
    void SetEventAtCursor(const std::string& text);

    void UpdatePlayLine();
    void UpdatePatternList();

    // State, for the view and the tests.
    int CursorPosition() const { return cursorPosition; }
    int CursorTrack() const { return cursorTrack; }
    int Step() const { return step; }
    int FirstTrack() const { return firstTrack; }
    int FirstPosition() const { return firstPosition; }
    int VisibleRows() const { return visibleRows; }
    int VisibleTracks() const { return visibleTracks; }
    int ClientWidth() const { return clientWidth; }
    int ClientHeight() const { return clientHeight; }
    // -1 when no band is shown.
    int PlayLineY() const { return playLineY; }
    const CSeqPatternList& List() const { return list; }
    // The cursor track machine's remembered list choice (0 without one).
    int ListChoice() const;
    const std::string& StatusText(int pane) const { return status[static_cast<size_t>(pane)]; }
    int TrackCount() const;
    CSeqTrack* Track(int index) const;
    CHostMachine* CursorMachine() const;

    // Geometry for painting.
    // Rows painted, the last one possibly in part.
    int DrawnRows() const;
    int RowPosition(int row) const { return firstPosition + row * step; }
    patterngrid::Rgb PositionRowColour(int row) const;
    // The track indexes of the columns shown, left to right.
    std::vector<int> DrawnTracks() const;
    std::string HeaderText(int track) const;
    // The event's text, or "..." for an empty position.
    std::string CellText(int track, int position) const;
    patterngrid::PixelRect CellRect(int track, int position) const;
    patterngrid::PixelRect CursorRect() const;
    patterngrid::PixelRect PlayBandRect(int y) const;
    struct Marker {
        int y;
        bool dotted;
    };
    // The loop start, loop end (when before the song end) and song end
    // lines that fall inside the rows.
    std::vector<Marker> Markers() const;
    // The line just above the first row at or after the position.
    int MarkerY(int position) const;

private:
    // The session's, while it has a song.
    CSequenceEdits& Edits() const;
    void OnChange(const SongChange& change);
    void TracksChanged();
    void Normalize();
    void UpdateCursor();
    void UpdateStatus();
    void InvalidateAll();
    void DrawPlayLine(int y);
    void SetLoopStartAtCursor();
    void SetLoopEndAtCursor();
    void LoopPointsSet();
    void SwapWithNeighbour(int offset);
    void StepListChoice(int offset);
    void PlaceListChoice();

    CSongSession& session;
    ISeqEditorView* view = nullptr;
    int subscription = 0;
    CSeqPatternList list;
    // Empty while the song has no track: no row of it, and no machine that
    // may be gone.
    std::array<std::string, StatusPanes> status;

    int playLineY = -1;
    int cursorPosition = 0;
    int cursorTrack = 0;
    int step = DefaultStep;
    int visibleRows = 0;
    int visibleTracks = 0;
    int drawnCursorPosition = 0;
    int drawnCursorTrack = 0;
    int firstTrack = 0;
    int firstPosition = 0;
    int clientWidth = 0;
    int clientHeight = 0;
};
