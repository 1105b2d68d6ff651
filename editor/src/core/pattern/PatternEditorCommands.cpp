// The pattern editor's pattern and track commands, after the window has
// asked its questions and shown its dialogs: new pattern, copy, properties
// (length and name), remove, add and delete a track, solo. Structure
// changes take the song lock inside the edits; the editor then puts its
// cursor back on a cell that exists.
#include "core/edits/MachineEdits.h"
#include "core/edits/ParameterEdits.h"
#include "core/edits/PatternEdits.h"
#include "core/pattern/NewPatternForm.h"
#include "core/pattern/PatternEditor.h"

#include <hostmachine/HostMachine.h>
#include <pattern/Pattern.h>
#include <song/Song.h>
#include <songfile/SongSections.h>

namespace {

int DialogLength(const std::string& text) { return CNewPatternForm::LengthValid(text) ? ParseLength(text) : -1; }

}  // namespace

std::string CPatternEditor::NewPatternRefusal() const
{
    // A sequence event names its pattern by the pattern's place in the
    // machine's name order, in one byte: a song file names only the first
    // 112 patterns of a machine, and a new one could push a sequenced
    // pattern out of their reach, so that the song could not be saved.
    if (machine->patterns.size() >= static_cast<size_t>(songfile::MaxSequencedPatterns))
        return TooManyPatternsText;
    return {};
}

std::string CPatternEditor::CreatePattern(const std::string& name, const std::string& lengthText)
{
    if (!machine)
        return {};
    int length = DialogLength(lengthText);
    if (length < 0)
        return InvalidLengthText;
    if (std::string refusal = NewPatternRefusal(); !refusal.empty())
        return refusal;
    if (!edits.NewPattern(machine, name, length))
        return InvalidPatternNameText;
    SetPattern(name);
    return {};
}

std::string CPatternEditor::CreateCopy(const std::string& name)
{
    CPattern* source = Pattern();
    if (!machine || !source)
        return {};
    if (DialogLength(std::to_string(source->GetRowCount())) < 0)
        return InvalidLengthText;
    if (std::string refusal = NewPatternRefusal(); !refusal.empty())
        return refusal;
    if (!edits.NewPatternCopy(source, name))
        return InvalidPatternNameText;
    SetPattern(name);
    return {};
}

std::string CPatternEditor::ChangeProperties(const std::string& name, const std::string& lengthText)
{
    CPattern* pattern = Pattern();
    if (!machine || !pattern)
        return {};
    int length = DialogLength(lengthText);
    if (length < 0)
        return InvalidLengthText;
    const int rows = pattern->GetRowCount();
    if (length != rows) {
        if (!edits.SetPatternLength(pattern, length))
            return {};
        // Shorter: the cursor goes to the new last row, wherever it was.
        if (length < rows)
            cursor.row = length - 1;
        NormalizeCursor();
        UpdateScrollBar();
        UpdateCursor();
        InvalidateAll();
    }
    if (name != pattern->GetName() && !edits.RenamePattern(pattern, name))
        return InvalidPatternNameText;
    return {};
}

void CPatternEditor::RemoveShownPattern()
{
    CPattern* pattern = Pattern();
    if (!machine || !pattern || !edits.RemovePattern(pattern))
        return;
    if (!machine->patterns.empty())
        SetPattern(machine->patterns.begin()->first);
    UpdateScrollBar();
    InvalidateAll();
}

bool CPatternEditor::CanChangeTracks() const { return HasPattern() && machine->GetType() != MachineKindMaster; }

bool CPatternEditor::CanSolo() const { return machine && machine->GetType() == MachineKindGenerator; }

bool CPatternEditor::IsSoloed() const { return machine && song.GetSoloMachine() == machine; }

void CPatternEditor::AddTrack()
{
    if (!CanChangeTracks())
        return;
    int count = machine->GetTrackCount();
    if (parameterEdits.SetTrackCount(machine, count + 1) != count)
        InvalidateAll();
}

void CPatternEditor::DeleteLastTrack()
{
    if (!CanChangeTracks())
        return;
    int count = machine->GetTrackCount();
    selection.startRow = selection.endRow = -1;
    OnColumnsRemoved(machine);
    parameterEdits.SetTrackCount(machine, count - 1);
    // Only now are the columns gone: the cursor must rest on one that is
    // left (a machine without globals may have lost its last track).
    NormalizeCursor();
    UpdateScrollBar();
    UpdateStatus();
    InvalidateAll();
}

void CPatternEditor::ToggleSolo()
{
    if (CanSolo())
        machineEdits.SetSolo(IsSoloed() ? nullptr : machine);
}
