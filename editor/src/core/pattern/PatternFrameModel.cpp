/*
 * Keeps the pattern window's machine, pattern, wave and octave lists and its status panes in step
 * with the song, and passes the user's choices on to the pattern editor. Song changes arrive
 * through the session's change stream in OnChange, which updates the lists and tells the editor.
 * The editor calls back through the IPatternFrame methods to move selections, fill the pattern
 * list and set status text. Every list change is reported to the view, if one is set, through
 * Changed. listedNames remembers the name each machine was listed under, so an entry can still be
 * found after its machine is renamed.
 */
#include "core/pattern/PatternFrameModel.h"

#include "core/session/SongSession.h"

#include <hostmachine/HostMachine.h>
#include <song/Song.h>

#include <cstdio>

namespace {

// Gives the two uppercase hex digits that begin a wave's list entry, with the number masked to
// 0..255; for example, 10 gives "0A".
std::string WavePrefix(int wave)
{
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%02X", static_cast<unsigned>(wave) & 0xFF);
    return prefix;
}

// Only uppercase hex letters are read, matching what WavePrefix writes; a lowercase letter or any
// other character gives -1.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

// For example, wave 3 named Snare gives "03. Snare".
std::string WaveEntryText(int wave, const std::string& name) { return WavePrefix(wave) + ". " + name; }

CPatternFrameModel::CPatternFrameModel(CSongSession& session)
    : session(session), editor(session.Song(), session.EditorStates(), session.Patterns(), session.Machines(),
             session.Parameters(), *this)
{
    // The octave list holds the decimal texts from 0 to OctaveMax, added in this order.
    for (int octave = 0; octave <= CPatternEditor::OctaveMax; ++octave)
        octaves.Add(std::to_string(octave));
    // Subscribing before Rebuild means that changes made while the lists are being filled are not
    // missed.
    subscription = session.Changes().Subscribe([this](const SongChange& change) { OnChange(change); });
    Rebuild();
}

// The model unsubscribes when it is destroyed, so the change stream cannot call OnChange on a
// model that no longer exists.
CPatternFrameModel::~CPatternFrameModel() { session.Changes().Unsubscribe(subscription); }

const CSortedEntryList& CPatternFrameModel::List(PatternFrameList list) const
{
    switch (list) {
    case PatternFrameList::Machines: return machines;
    case PatternFrameList::Patterns: return patterns;
    case PatternFrameList::Waves: return waves;
    // Any value other than the first three kinds gives the octave list.
    default: return octaves;
    }
}

void CPatternFrameModel::Changed(PatternFrameList list)
{
    if (view)
        view->ListChanged(list);
}

CSortedEntryList& CPatternFrameModel::Entries(PatternFrameList list)
{
    // The cast is legal because every list this returns is a non-const member of this object.
    return const_cast<CSortedEntryList&>(List(list));
}

// The view is notified first, and then the editor is given the new selection. Machines and
// patterns are given by name, a wave by the number in its text, and an octave by the selected
// index.
void CPatternFrameModel::ShowSelected(PatternFrameList list)
{
    const CSortedEntryList& entries = List(list);
    Changed(list);
    switch (list) {
    case PatternFrameList::Machines: editor.SetMachine(entries.SelectedText()); break;
    case PatternFrameList::Patterns: editor.SetPattern(entries.SelectedText()); break;
    case PatternFrameList::Waves: SetWaveFromText(entries.SelectedText()); break;
    case PatternFrameList::Octaves: editor.SetBaseOctave(entries.Selected()); break;
    }
}

void CPatternFrameModel::Choose(PatternFrameList list, int index)
{
    CSortedEntryList& entries = Entries(list);
    // An index outside the list is ignored, and nothing is notified.
    if (index < 0 || index >= entries.Count())
        return;
    entries.Select(index);
    ShowSelected(list);
}

void CPatternFrameModel::Step(PatternFrameList list, bool next)
{
    CSortedEntryList& entries = Entries(list);
    // The editor and the view are told only when the selection actually moved.
    if (next ? entries.SelectNext() : entries.SelectPrevious())
        ShowSelected(list);
}

// This compares pointers only and returns the song's own non-const pointer. It gives nullptr for a
// machine that is no longer in the song, so later steps never use a pointer that has left the
// song.
CHostMachine* CPatternFrameModel::InSong(const CHostMachine* machine) const
{
    for (CHostMachine* m : session.Song().Machines()) {
        if (m == machine)
            return m;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The change stream

void CPatternFrameModel::OnChange(const SongChange& change)
{
    switch (change.kind) {
    case ChangeKind::SongLoaded:
        // The first pattern of each machine is the one shown at first.
        for (CHostMachine* machine : session.Song().Machines()) {
            // Machines without patterns keep their current pattern as it is.
            if (!machine->patterns.empty())
                session.EditorStates().Of(machine).currentPattern = machine->patterns.begin()->second;
        }
        // A loaded song then gets the same reset and rebuild as a cleared one.
        [[fallthrough]];
    case ChangeKind::SongCleared:
        editor.Forget();
        Rebuild();
        break;
    case ChangeKind::Resync: {
        // The shown machine is looked up before the reset, because Forget and Rebuild change which
        // machine the editor shows.
        CHostMachine* shown = InSong(editor.Machine());
        editor.Forget();
        for (CHostMachine* machine : session.Song().Machines())
            editor.OnPatternsChanged(machine);
        Rebuild();
        if (shown) {
            // Rebuild leaves the last listed machine shown, so the machine that was shown before
            // is selected and shown again here.
            machines.Select(machines.FindExact(shown->GetName()));
            editor.ShowMachine(shown);
            Changed(PatternFrameList::Machines);
        }
        break;
    }
    case ChangeKind::MachineAdded:
        // A machine is named before it is initialised: it is listed once
        // it is whole (the rename that names it comes before).
        if (CHostMachine* machine = InSong(change.machine); machine && !listedNames.count(machine))
            ListMachine(machine);
        break;
    case ChangeKind::MachineRenamed:
        // The machine is removed under its old listed name and listed again under its new one. If
        // it was the editor's machine, the master is shown for a moment, and then AddMachine shows
        // the renamed machine again.
        if (CHostMachine* machine = InSong(change.machine); machine && listedNames.count(machine)) {
            RemoveMachine(machine);
            ListMachine(machine);
        }
        break;
    // The pointer is not checked against the song. RemoveMachine only looks it up in listedNames,
    // so a machine that was never listed changes nothing.
    case ChangeKind::MachineRemoving: RemoveMachine(change.machine); break;
    case ChangeKind::ColumnsRemoving: editor.OnColumnsRemoved(change.machine); break;
    case ChangeKind::ParameterLayoutChanged: editor.OnLayoutChanged(change.machine); break;
    case ChangeKind::PatternsChanged: editor.OnPatternsChanged(change.machine); break;
    case ChangeKind::PatternCells: editor.OnCellsChanged(change.machine, change.a, change.b, change.c, change.d); break;
    case ChangeKind::PlayPosition:
    case ChangeKind::PlayState: editor.UpdatePlayLine(); break;
    case ChangeKind::WaveChanged:
        // A wave number of 0 means the whole wave table is read again. Any other number is the
        // 1-based wave that changed.
        if (change.a == 0)
            RefillWaves();
        else
            UpdateWave(change.a);
        break;
    default: break;
    }
}

void CPatternFrameModel::Rebuild()
{
    machines.Clear();
    listedNames.clear();
    // The view hears of the emptied list before the first machine is added. Each ListMachine call
    // then selects and shows its machine in turn.
    Changed(PatternFrameList::Machines);
    for (CHostMachine* machine : session.Song().Machines())
        ListMachine(machine);
    RefillWaves();
}

void CPatternFrameModel::ListMachine(CHostMachine* machine)
{
    listedNames[machine] = machine->GetName();
    AddMachine(machine->GetName());
}

// ---------------------------------------------------------------------------
// Machines

void CPatternFrameModel::AddMachine(const std::string& name)
{
    // A machine with an empty name gets no entry and is not shown.
    if (name.empty())
        return;
    machines.Select(machines.Add(name));
    Changed(PatternFrameList::Machines);
    editor.SetMachine(name);
}

void CPatternFrameModel::RemoveMachine(const CHostMachine* machine)
{
    auto listed = listedNames.find(machine);
    if (listed == listedNames.end())
        return;
    // The index is found from the name the machine was listed under, before the map entry is
    // erased. An index of -1 makes RemoveAt do nothing.
    int index = machines.FindExact(listed->second);
    listedNames.erase(listed);
    // The editor's own machine decides, whatever entry is selected.
    if (machine == editor.Machine()) {
        // When the master is the editor's machine, it is selected before the removal. RemoveAt
        // then shifts the selection down if the removed entry came before it.
        machines.Select(machines.FindExact(MasterTypeName));
        editor.SetMachine(MasterTypeName);
    }
    machines.RemoveAt(index);
    Changed(PatternFrameList::Machines);
}

// ---------------------------------------------------------------------------
// Patterns

void CPatternFrameModel::FillPatterns(const std::vector<std::string>& names)
{
    // The list is refilled without a selection, and the editor chooses one through SelectPattern.
    patterns.Clear();
    for (const std::string& name : names)
        patterns.Add(name);
    Changed(PatternFrameList::Patterns);
}

void CPatternFrameModel::AddPattern(const std::string& name)
{
    if (name.empty())
        return;
    // A new pattern entry becomes the selected one.
    patterns.Select(patterns.Add(name));
    Changed(PatternFrameList::Patterns);
}

void CPatternFrameModel::SelectPattern(const std::string& name)
{
    patterns.Select(patterns.FindExact(name));
    Changed(PatternFrameList::Patterns);
}

// ---------------------------------------------------------------------------
// Waves

void CPatternFrameModel::RefillWaves()
{
    ClearWaves();
    CWaveTable& table = session.Song().GetWaveTable();
    // Slots are 0-based, while wave numbers in the entries are 1-based. Each AddWave selects its
    // entry, so the last filled slot ends up selected and current.
    for (int slot = 0; slot < CWaveTable::SlotCount; ++slot) {
        if (const CWave* wave = table.Wave(slot))
            AddWave(WaveEntryText(slot + 1, wave->name));
    }
}

void CPatternFrameModel::UpdateWave(int wave)
{
    // The old entry for the wave is removed first, and it is listed again only if the slot still
    // holds a wave, which also picks up a new name.
    RemoveWave(wave - 1);
    if (const CWave* filled = session.Song().GetWaveTable().Wave(wave - 1))
        AddWave(WaveEntryText(wave, filled->name));
}

void CPatternFrameModel::AddWave(const std::string& text)
{
    if (text.empty())
        return;
    // The added wave becomes both the selected entry and the editor's current wave.
    waves.Select(waves.Add(text));
    Changed(PatternFrameList::Waves);
    SetWaveFromText(text);
}

void CPatternFrameModel::RemoveWave(int slot)
{
    // The entry is found by its hex prefix; for example, slot 0 looks for "01".
    int index = waves.FindPrefix(WavePrefix(slot + 1));
    if (index < 0)
        return;
    if (index == waves.Selected()) {
        // If the removed entry is entry 0 itself, RemoveAt then leaves no entry selected.
        waves.Select(0);
        SetWaveFromText("01");
    }
    waves.RemoveAt(index);
    Changed(PatternFrameList::Waves);
}

void CPatternFrameModel::ClearWaves()
{
    waves.Clear();
    Changed(PatternFrameList::Waves);
}

void CPatternFrameModel::SetWaveFromText(const std::string& text)
{
    // Both digits must be valid hex digits; for example, "1F. Kick" gives 1 * 16 + 15 = 31. A
    // shorter text or a bad digit leaves the current wave as it is.
    int high = text.size() >= 2 ? HexDigit(text[0]) : -1;
    int low = text.size() >= 2 ? HexDigit(text[1]) : -1;
    if (high >= 0 && low >= 0)
        editor.SetCurrentWave(high * 16 + low);
}

void CPatternFrameModel::SelectWave(int wave)
{
    // When no entry has the wave's prefix, the selection stays as it is.
    if (int index = waves.FindPrefix(WavePrefix(wave)); index >= 0) {
        waves.Select(index);
        Changed(PatternFrameList::Waves);
    }
}

// ---------------------------------------------------------------------------
// Octaves and status

void CPatternFrameModel::SetOctave(int octave)
{
    // An octave outside the list clears the selection, because Select accepts only valid indexes.
    octaves.Select(octave);
    Changed(PatternFrameList::Octaves);
}

void CPatternFrameModel::SetStatusText(int pane, const std::string& text)
{
    // A pane outside 0..StatusPanes-1 is ignored.
    if (pane < 0 || pane >= StatusPanes)
        return;
    status[static_cast<size_t>(pane)] = text;
    if (view)
        view->StatusChanged(pane);
}
