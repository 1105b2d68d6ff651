/*
 * Keeps the sequence grid's cursor, scroll origin, step, client size and play band consistent with
 * the song, and tells the view which pixels to repaint. Song changes arrive through the session's
 * change subscription and lead to TracksChanged or to narrower updates. Cursor moves call
 * Normalize first to clamp the indexes. UpdateCursor then repaints the previously drawn cursor
 * cell and the new one and refreshes the status. The geometry helpers map tracks and positions to
 * pixels from firstTrack, firstPosition and step.
 */
#include "core/sequence/SeqEditor.h"

#include "core/edits/SequenceEdits.h"
#include "core/session/SongSession.h"

#include <hostmachine/HostMachine.h>
#include <song/Song.h>

#include <algorithm>
#include <cmath>

namespace sg = seqgrid;
namespace pg = patterngrid;

CSeqEditor::CSeqEditor(CSongSession& session) : session(session)
{
    // The destructor removes this subscription, so the session stops calling into the editor
    // before it is gone.
    subscription = session.Changes().Subscribe([this](const SongChange& change) { OnChange(change); });
    UpdatePatternList();
    UpdateStatus();
}

CSeqEditor::~CSeqEditor() { session.Changes().Unsubscribe(subscription); }

void CSeqEditor::SetClientSize(int width, int height)
{
    clientWidth = std::max(width, 0);
    clientHeight = std::max(height, 0);
    // Only whole rows and columns count: a height of 100 gives (100 - 15) / 14 = 6 rows, and a
    // width of 300 gives (300 - 50) / 64 = 3 tracks.
    visibleRows = std::max((clientHeight - sg::RowTop) / sg::RowHeight, 0);
    visibleTracks = std::max((clientWidth - sg::PositionLineX) / sg::ColumnWidth, 0);
}

CSequenceEdits& CSeqEditor::Edits() const { return session.Sequence(); }

int CSeqEditor::TrackCount() const { return session.HasSong() ? Edits().TrackCount() : 0; }

CSeqTrack* CSeqEditor::Track(int index) const { return session.HasSong() ? Edits().Track(index) : nullptr; }

CHostMachine* CSeqEditor::CursorMachine() const
{
    CSeqTrack* track = Track(cursorTrack);
    return track ? track->GetMachine() : nullptr;
}

int CSeqEditor::ListChoice() const
{
    CHostMachine* machine = CursorMachine();
    const MachineEditorState* state = machine ? session.EditorStates().Find(machine) : nullptr;
    return state ? state->sequenceListChoice : 0;
}

void CSeqEditor::Normalize()
{
    const int count = TrackCount();
    // firstTrack is clamped up to the cursor, so the cursor column is never left of the first
    // shown one. drawnCursorTrack is clamped as well, because UpdateCursor repaints the cell it
    // names.
    cursorTrack = count == 0 ? 0 : std::clamp(cursorTrack, 0, count - 1);
    firstTrack = std::clamp(firstTrack, 0, cursorTrack);
    drawnCursorTrack = count == 0 ? 0 : std::clamp(drawnCursorTrack, 0, count - 1);
    cursorPosition = std::clamp(cursorPosition, 0, LastPosition);
}

void CSeqEditor::OnChange(const SongChange& change)
{
    // The song's machines are told gone while the session takes it down.
    if (!session.HasSong())
        return;
    switch (change.kind) {
    case ChangeKind::SongCleared:
    case ChangeKind::SongLoaded:
        // Another song: its tracks are counted from the first again.
        cursorTrack = 0;
        drawnCursorTrack = 0;
        firstTrack = 0;
        TracksChanged();
        break;
    case ChangeKind::MachineRemoving:
        // The machine's tracks are gone already.
        cursorTrack = 0;
        drawnCursorTrack = 0;
        TracksChanged();
        break;
    case ChangeKind::Resync:
    case ChangeKind::SequenceChanged: TracksChanged(); break;
    case ChangeKind::PatternsChanged:
        // Only the list of the cursor track's machine is refilled; the cells of other machines are
        // repainted by InvalidateAll.
        if (change.machine == CursorMachine())
            UpdatePatternList();
        InvalidateAll();
        break;
    case ChangeKind::MachineRenamed:
        InvalidateAll();
        UpdateStatus();
        break;
    case ChangeKind::PlayPosition:
    case ChangeKind::PlayState: UpdatePlayLine(); break;
    default: break;
    }
}

void CSeqEditor::TracksChanged()
{
    Normalize();
    UpdatePatternList();
    InvalidateAll();
    UpdatePlayLine();
    UpdateStatus();
}

void CSeqEditor::InvalidateAll()
{
    if (view)
        view->InvalidateAll();
}

void CSeqEditor::UpdatePatternList()
{
    Normalize();
    // The old items and selection are kept so the view hears of the list only when it differs.
    const std::vector<std::string> items = list.Items();
    const int selected = list.Selected();
    if (CHostMachine* machine = CursorMachine()) {
        const int count = list.Fill(machine);
        int& choice = session.EditorStates().Of(machine).sequenceListChoice;
        // A remembered choice outside the refilled list falls back to the first item, and the
        // stored choice is overwritten with it.
        if (choice < 0 || choice >= count)
            choice = 0;
        list.Select(choice);
    } else {
        // No track: nothing to place, and no list of a machine that may be gone.
        list.Clear();
    }
    if (view && (items != list.Items() || selected != list.Selected()))
        view->ListChanged();
}

void CSeqEditor::UpdateStatus()
{
    CHostMachine* machine = CursorMachine();
    const auto before = status;
    if (machine) {
        status[0] = "Row " + std::to_string(cursorPosition);
        status[1] = machine->GetName();
    } else {
        status = {};
    }
    // With a machine the status is always announced, since the row may have moved; without one it
    // is announced only when it was just emptied.
    if (view && (machine || status != before))
        view->StatusChanged();
}

void CSeqEditor::UpdateCursor()
{
    if (view) {
        // The old cell is taken from the drawn position before that position is updated, so both
        // the old and the new cursor cells get repainted.
        view->InvalidateRect(CellRect(drawnCursorTrack, drawnCursorPosition));
        view->InvalidateRect(CursorRect());
    }
    drawnCursorTrack = cursorTrack;
    drawnCursorPosition = cursorPosition;
    UpdateStatus();
}

// The bound is tested as cursorPosition > LastPosition - positions, so cursorPosition + positions
// is never computed past the limit. At LastPosition - 3, a move of 16 is refused.
void CSeqEditor::MoveCursorDown(int positions)
{
    Normalize();
    // A move past the last position an event can take is not made.
    if (positions <= 0 || cursorPosition > LastPosition - positions)
        return;
    cursorPosition += positions;
    // Scrolls by the size of the move, not onto the cursor; the last shown position is
    // firstPosition + visibleRows * step, and the play band shifts with the rows.
    if (cursorPosition >= firstPosition + visibleRows * step) {
        firstPosition += positions;
        InvalidateAll();
        UpdatePlayLine();
    }
    UpdateCursor();
}

void CSeqEditor::MoveCursorUp(int positions)
{
    Normalize();
    cursorPosition = std::max(cursorPosition - positions, 0);
    if (cursorPosition < firstPosition) {
        firstPosition = std::max(firstPosition - positions, 0);
        InvalidateAll();
        UpdatePlayLine();
    }
    UpdateCursor();
}

void CSeqEditor::MoveCursorRight()
{
    Normalize();
    if (cursorTrack >= TrackCount() - 1)
        return;
    ++cursorTrack;
    UpdatePatternList();
    if (cursorTrack >= firstTrack + visibleTracks) {
        ++firstTrack;
        InvalidateAll();
    }
    UpdateCursor();
}

void CSeqEditor::MoveCursorLeft()
{
    Normalize();
    if (cursorTrack <= 0)
        return;
    --cursorTrack;
    UpdatePatternList();
    if (cursorTrack < firstTrack) {
        firstTrack = std::max(firstTrack - 1, 0);
        InvalidateAll();
    }
    UpdateCursor();
}

void CSeqEditor::SetEventAtCursor(const std::string& text)
{
    Normalize();
    Edits().SetEvent(cursorTrack, cursorPosition, text, false);
    MoveCursorDown(step);
}

void CSeqEditor::SetStep(int positions)
{
    if (positions < 1)
        return;
    step = positions;
    // The cursor goes to the top shown row. With no track, UpdateCursor is skipped, so no cursor
    // cell or status is produced.
    cursorPosition = firstPosition;
    if (TrackCount() > 0)
        UpdateCursor();
    InvalidateAll();
    UpdatePlayLine();
}

void CSeqEditor::AddTrack(CHostMachine* machine)
{
    if (!Edits().AddTrack(machine))
        return;
    UpdatePatternList();
    InvalidateAll();
}

void CSeqEditor::DeleteTrack()
{
    Normalize();
    if (TrackCount() == 0 || !Edits().DeleteTrack(cursorTrack))
        return;
    cursorTrack = 0;
    drawnCursorTrack = 0;
    TracksChanged();
}

// Repaints the band's old place and its new one; a value of -1 means no band, so no area is
// invalidated for it.
void CSeqEditor::DrawPlayLine(int y)
{
    if (y == playLineY)
        return;
    if (view && playLineY >= 0)
        view->InvalidateRect(PlayBandRect(playLineY));
    playLineY = y;
    if (view && playLineY >= 0)
        view->InvalidateRect(PlayBandRect(playLineY));
}

void CSeqEditor::UpdatePlayLine()
{
    if (TrackCount() == 0) {
        // Nothing is drawn over an empty sequence.
        DrawPlayLine(-1);
        return;
    }
    const double play = session.Song().position.load(std::memory_order_relaxed);
    // The row count can be fractional: a play position of 40 with firstPosition 32 and step 16 is
    // 0.5 rows, giving y = 0.5 * 14 + 15 = 22.
    const double rows = (play - firstPosition) / step;
    // The band moves smoothly between the rows; far below the window it
    // only needs to be out of sight.
    const double y = std::min(rows * sg::RowHeight + sg::RowTop, static_cast<double>(clientHeight + sg::RowTop));
    const int band = static_cast<int>(std::trunc(y));
    // A band that would reach up into the header is hidden.
    DrawPlayLine(band >= sg::HeaderLineY ? band : -1);
}

int CSeqEditor::DrawnRows() const
{
    const int below = clientHeight - sg::RowTop;
    // The count is rounded up: a height of 100 leaves 85 pixels below the header, which is 7 rows
    // with the last one partly shown.
    return below > 0 ? (below + sg::RowHeight - 1) / sg::RowHeight : 0;
}

// firstPosition / step gives the first shown row's count: with firstPosition 32 and step 16, row 0
// is coloured as row 2.
pg::Rgb CSeqEditor::PositionRowColour(int row) const
{
    // Coloured by the row's count from the song's start, as pattern rows are.
    return pg::RowColour(firstPosition / step + row);
}

std::vector<int> CSeqEditor::DrawnTracks() const
{
    std::vector<int> tracks;
    for (int t = firstTrack; t < TrackCount() && t < firstTrack + visibleTracks; ++t)
        tracks.push_back(t);
    return tracks;
}

std::string CSeqEditor::HeaderText(int track) const
{
    CSeqTrack* seqTrack = Track(track);
    return seqTrack && seqTrack->GetMachine() ? seqTrack->GetMachine()->GetName() : std::string();
}

std::string CSeqEditor::CellText(int track, int position) const
{
    CSeqTrack* seqTrack = Track(track);
    const SeqEvent* event = seqTrack ? seqTrack->GetEvent(position) : nullptr;
    return event ? event->name : std::string("...");
}

pg::PixelRect CSeqEditor::CellRect(int track, int position) const
{
    const int k = track - firstTrack;
    if (k < 0 || k >= visibleTracks || track >= TrackCount() || position < firstPosition)
        return {};
    // A position between two row starts falls in the row above it: with step 16 and firstPosition
    // 32, position 40 gives row 0.
    const int row = (position - firstPosition) / step;
    if (row >= DrawnRows())
        return {};
    const int left = sg::ColumnLineX(k) + 1;
    return {left, sg::RowY(row), left + sg::ColumnWidth - 1, sg::RowY(row) + sg::RowHeight - 1};
}

pg::PixelRect CSeqEditor::CursorRect() const
{
    if (TrackCount() == 0)
        return {};
    return CellRect(cursorTrack, cursorPosition);
}

pg::PixelRect CSeqEditor::PlayBandRect(int y) const { return {0, y, clientWidth, y + sg::PlayBandHeight}; }

// With step 16 and firstPosition 0, position 0 gives y 14 (the header line), 16 gives (31 / 16 +
// 1) * 14 = 28, and 17 gives 42.
int CSeqEditor::MarkerY(int position) const
{
    // Truncated toward zero, as a position above the top row must not come
    // out on a row.
    return sg::RowHeight * ((position - firstPosition + step - 1) / step + 1);
}

std::vector<CSeqEditor::Marker> CSeqEditor::Markers() const
{
    const CSong& song = session.Song();
    const int loopStart = song.loopStart.load(std::memory_order_relaxed);
    const int loopEnd = song.loopEnd.load(std::memory_order_relaxed);
    const int songEnd = song.songEnd.load(std::memory_order_relaxed);
    std::vector<Marker> markers;
    auto add = [&](int position, bool dotted) {
        const int y = MarkerY(position);
        // A line is kept only when it lies strictly between the header and the client's bottom.
        if (y > sg::RowTop && y < clientHeight)
            markers.push_back({y, dotted});
    };
    add(loopStart, true);
    // A loop end at or past the song end is not drawn as a separate line.
    if (loopEnd < songEnd)
        add(loopEnd, true);
    add(songEnd, false);
    return markers;
}
