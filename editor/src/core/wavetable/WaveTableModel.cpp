/*
 * Keeps the wave table window's selection (slot, level, chosen machine, browser folder and entry)
 * and turns the window's actions into calls on the session's wave edits, reading the wave through
 * WithWave each time rather than keeping a copy. Form() gathers what the selected slot shows;
 * OnChange maps a song change to what must be redrawn and may move the selection. The Commit
 * methods clamp the edit's text with the WaveTableText rules, write it, and return the text to
 * show. Questions, file choices and messages go through the prompts interface, and the browser
 * holds a pointer to a node of the session's wave directory tree plus an index among its children.
 */
#include "core/wavetable/WaveTableModel.h"

#include "core/edits/WaveEdits.h"
#include "core/session/SongSession.h"
#include "core/wavetable/WaveTableText.h"

#include <hostmachine/HostMachine.h>
#include <song/Song.h>
#include <wave/Wave.h>
#include <wavefile/WaveFileMessages.h>
#include <wavefile/WaveReadReason.h>

#include <algorithm>

using namespace wavetable;

CWaveTableModel::CWaveTableModel(CSongSession& session, IWaveTablePrompts& prompts)
    : session(session), prompts(prompts), folder(&session.WaveDirTree().Root())
{
    machines = {NoMachineItem};
    SelectSlot(0);
}

std::string CWaveTableModel::SlotEntry(int index) const
{
    // Stays empty unless WithWave finds a wave in the slot, so an empty slot's entry is its number
    // alone.
    std::string name;
    session.Waves().WithWave(index, [&](CWave& wave) { name = wave.name; });
    return SlotEntryText(index, name);
}

void CWaveTableModel::SelectSlot(int index)
{
    // Out-of-range input is pulled to the ends, e.g. 250 becomes 199 and -3 becomes 0; the level
    // is then the first one, or -1 for an empty slot or a wave without levels.
    slot = std::clamp(index, 0, CWaveTable::SlotCount - 1);
    layer = -1;
    session.Waves().WithWave(slot, [&](CWave& wave) { layer = wave.LayerCount() > 0 ? 0 : -1; });
}

void CWaveTableModel::SelectLayer(int index)
{
    int wanted = index;
    // Reset first so that an empty slot or a missing level leaves no selection rather than the old
    // one.
    layer = -1;
    session.Waves().WithWave(slot, [&](CWave& wave) { layer = wave.Layer(wanted) ? wanted : -1; });
}

bool CWaveTableModel::HasWave() const
{
    return session.Waves().WithWave(slot, [](CWave&) {});
}

bool CWaveTableModel::HasLayer() const
{
    bool has = false;
    session.Waves().WithWave(slot, [&](CWave& wave) { has = wave.Layer(layer) != nullptr; });
    return has;
}

WaveForm CWaveTableModel::Form() const
{
    WaveForm form;
    session.Waves().WithWave(slot, [&](CWave& wave) {
        form.hasWave = true;
        form.loop = (wave.flags & WaveFlagLoop) != 0;
        form.slider = SliderForVolume(wave.volume);
        form.fileName = wave.fileName;
        for (int l = 0; l < wave.LayerCount(); ++l) {
            std::vector<std::string> row;
            // Five columns, matching the five cases of LevelColumnText.
            for (int column = 0; column < 5; ++column)
                row.push_back(LevelColumnText(*wave.Layer(l), column));
            form.levels.push_back(std::move(row));
        }
        // The loop and rate texts are filled only with a selected level; otherwise they stay
        // empty, as the form's edits expect.
        if (const CWaveLayer* level = wave.Layer(layer)) {
            form.layer = layer;
            form.loopBegin = std::to_string(level->loopStart);
            form.loopEnd = std::to_string(level->loopEnd);
            form.rate = std::to_string(level->samplesPerSecond);
        }
    });
    return form;
}

// Copies the record so a commit can still use the old loop values after the edit has changed the
// wave.
bool CWaveTableModel::ReadLayer(CWaveLayer& copy) const
{
    bool found = false;
    session.Waves().WithWave(slot, [&](CWave& wave) {
        if (const CWaveLayer* level = wave.Layer(layer)) {
            copy = *level;
            found = true;
        }
    });
    return found;
}

WaveTableRefresh CWaveTableModel::OnChange(const SongChange& change)
{
    WaveTableRefresh refresh;
    switch (change.kind) {
    case ChangeKind::WaveChanged:
        // change.a is the 1-based slot, e.g. 5 selects slot 4 and redraws entry 4; a number
        // outside 1..SlotCount redraws the whole table like a load.
        if (change.a >= 1 && change.a <= CWaveTable::SlotCount) {
            SelectSlot(change.a - 1);
            refresh.entry = slot;
            refresh.form = true;
            break;
        }
        [[fallthrough]];  // the whole table
    case ChangeKind::Resync:
    case ChangeKind::SongCleared:
    case ChangeKind::SongLoaded:
        refresh.allEntries = true;
        refresh.form = true;
        SelectSlot(0);
        break;
    case ChangeKind::WaveValuesChanged:
        // Changes to another slot's values need no redraw here.
        if (change.a - 1 == slot) {
            // Levels may have come or gone under the selection.
            if (!HasLayer())
                SelectLayer(0);
            refresh.form = true;
        }
        break;
    default:
        break;
    }
    return refresh;
}

void CWaveTableModel::SetLoop(bool loop)
{
    if (HasLayer())
        session.Waves().SetLoop(slot, loop);
}

std::string CWaveTableModel::CommitLoopBegin(const std::string& text)
{
    CWaveLayer level{};
    // Without a selected level the edit shows empty text.
    if (!ReadLayer(level))
        return {};
    session.Waves().SetLayerLoop(slot, layer, ClampLoopBegin(EditNumber(text), level.loopEnd), level.loopEnd);
    // Read back so the edit shows what the wave stored rather than what was asked.
    ReadLayer(level);
    return std::to_string(level.loopStart);
}

std::string CWaveTableModel::CommitLoopEnd(const std::string& text)
{
    CWaveLayer level{};
    if (!ReadLayer(level))
        return {};
    // For example, loop begin 100, 1000 samples and text "5000": 5000 passes the clamp and is past
    // the end, so the user is asked; Yes with a successful resize sets the end to 5000, No leaves
    // it at 1000.
    int end = ClampLoopEnd(EditNumber(text), level.loopStart);
    if (end > level.sampleCount) {
        // A level grows to at most MaxExpandedSamples; one that cannot grow
        // (No, or no memory) keeps its length.
        end = std::min(end, MaxExpandedSamples);
        if (!prompts.AskYesNo(ExpandQuestion, ExpandCaption) || !session.Waves().ResizeLayer(slot, layer, end))
            end = level.sampleCount;
    }
    // At the level's end a loop begin past it comes back to the start.
    session.Waves().SetLayerLoop(slot, layer, level.loopStart, end);
    ReadLayer(level);
    return std::to_string(level.loopEnd);
}

std::string CWaveTableModel::CommitRate(const std::string& text)
{
    if (!HasLayer())
        return {};
    // Returns the clamped rate itself, e.g. "8000" becomes 44100, without reading the wave again.
    int rate = ClampRate(EditNumber(text));
    session.Waves().SetLayerRate(slot, layer, rate);
    return std::to_string(rate);
}

void CWaveTableModel::SetSliderPosition(int position)
{
    // The position is clamped to 0..SliderMax before it is turned into a volume.
    session.Waves().SetVolume(slot, VolumeForSlider(std::clamp(position, 0, SliderMax)));
}

bool CWaveTableModel::CommitRootNote(int index, const std::string& text)
{
    // index is the edited row, which need not be the selected level; the selection moves to where
    // that level lands.
    std::optional<int> note = ParseRootNote(text);
    if (!note)
        return false;
    // The level keeps the selection where the sort moved it.
    int moved = session.Waves().SetRootNote(slot, index, *note);
    // A negative result rejects the edit and leaves the selection as it was.
    if (moved < 0)
        return false;
    layer = moved;
    return true;
}

void CWaveTableModel::Rename()
{
    std::string current;
    // An empty slot has nothing to rename, so no prompt is shown.
    if (!session.Waves().WithWave(slot, [&](CWave& wave) { current = wave.name; }))
        return;
    std::optional<std::string> name = prompts.AskName(RenameTitle, current);
    // A cancelled prompt or an empty name leaves the name unchanged.
    if (name && !name->empty())
        session.Waves().RenameWave(slot, *name);
}

void CWaveTableModel::Clear() { session.Waves().ClearSlot(slot); }

bool CWaveTableModel::Paste(const void* bytes, size_t size) { return session.Waves().PasteWave(slot, bytes, size); }

// Without a selected level the copy is made with level 0.
std::vector<uint8_t> CWaveTableModel::Copy() const { return session.Waves().CopyWave(slot, std::max(layer, 0)); }

void CWaveTableModel::ImportLevel()
{
    if (!HasWave())
        return;
    std::string path = prompts.OpenFileName("Import wave", ImportFilter);
    WaveReadStatus why = WaveReadStatus::Ok;
    // ImportLevel fills why on failure, so the message can name the reason.
    if (!path.empty() && !session.Waves().ImportLevel(slot, path, &why))
        prompts.Tell(WithWaveReadReason(wavemsg::WaveLoadFailed, why));
}

void CWaveTableModel::DeleteLevel()
{
    if (HasLayer())
        session.Waves().DeleteLevel(slot, layer);
}

void CWaveTableModel::Export()
{
    if (!HasWave())
        return;
    std::string path = prompts.SaveFileName("Export wave", ExportFilter);
    if (!path.empty() && !session.Waves().ExportWave(slot, path))
        prompts.Tell(wavemsg::SaveQvfFailed);
}

CHostMachine* CWaveTableModel::ChosenMachine() const
{
    if (machineChoice <= 0 || machineChoice >= static_cast<int>(machines.size()))
        return nullptr;
    // The list holds names, so the machine is looked up in the song on each call.
    return session.Song().FindMachine(machines[static_cast<size_t>(machineChoice)]);
}

void CWaveTableModel::Play()
{
    if (!HasWave())
        return;
    // With a machine chosen the built-in voice is not used; only a machine that does not support
    // wave playing gets a message.
    if (machineChoice > 0) {
        CHostMachine* machine = ChosenMachine();
        if (machine && session.Waves().PreviewThrough(machine, slot) == MachinePreview::NotSupported)
            prompts.Tell(NoPreviewText(machine->GetName()));
        return;
    }
    if (!session.Waves().PreviewSlot(slot))
        prompts.Tell(StartPlayWaveFailed);
}

// Without a wave in the slot, no machine is passed to the stop.
void CWaveTableModel::Stop() { session.Waves().StopPreview(HasWave() ? ChosenMachine() : nullptr); }

void CWaveTableModel::RefillMachines()
{
    // A copy of the chosen name, taken before the list is replaced below.
    std::string remembered = machines[static_cast<size_t>(machineChoice)];
    machines = {NoMachineItem};
    for (const CHostMachine* machine : session.Song().Machines()) {
        const CMachineDesc* desc = machine->GetDesc();
        if (desc && (desc->flags & MachineFlagUsesWaves) != 0)
            machines.push_back(machine->GetName());
    }
    machineChoice = 0;
    for (size_t i = 0; i < machines.size(); ++i) {
        if (machines[i].rfind(remembered, 0) == 0) {
            machineChoice = static_cast<int>(i);
            break;
        }
    }
}

void CWaveTableModel::ChooseMachine(int index)
{
    machineChoice = index >= 0 && index < static_cast<int>(machines.size()) ? index : 0;
}

void CWaveTableModel::RefreshWaveDirs()
{
    // The browser goes back to the root of the rebuilt tree.
    session.WaveDirTree().Rebuild(session.WaveDirectories().Paths());
    ShowFolder(session.WaveDirTree().Root());
}

void CWaveTableModel::ShowFolder(const CWaveDirNode& node)
{
    folder = &node;
    // The first child is selected, or nothing in an empty folder.
    browserSelection = node.children.empty() ? -1 : 0;
}

std::vector<std::string> CWaveTableModel::BrowserEntries() const
{
    std::vector<std::string> entries;
    for (const auto& child : folder->children)
        entries.push_back(BrowserEntryText(*child));
    return entries;
}

const CWaveDirNode* CWaveTableModel::BrowserNode() const
{
    // Null when nothing is selected or the index has left the folder's children.
    if (browserSelection < 0 || browserSelection >= static_cast<int>(folder->children.size()))
        return nullptr;
    return folder->children[static_cast<size_t>(browserSelection)].get();
}

void CWaveTableModel::SelectBrowserEntry(int index)
{
    browserSelection = index >= 0 && index < static_cast<int>(folder->children.size()) ? index : -1;
}

bool CWaveTableModel::CanLoadFromBrowser() const
{
    const CWaveDirNode* node = BrowserNode();
    return node && node->kind == WaveDirNodeKind::File;
}

void CWaveTableModel::ShowParent()
{
    // At the root nothing changes.
    if (folder->parent)
        ShowFolder(*folder->parent);
}

void CWaveTableModel::OpenBrowserEntry()
{
    const CWaveDirNode* node = BrowserNode();
    if (!node)
        return;
    if (node->kind == WaveDirNodeKind::Folder)
        ShowFolder(*node);
    else if (node->kind == WaveDirNodeKind::File)
        PreviewFile(*node);
}

void CWaveTableModel::PreviewFile(const CWaveDirNode& node)
{
    switch (session.Waves().PreviewFile(session.WaveDirTree().FullPath(node))) {
    case FilePreview::Started: break;
    case FilePreview::LoadFailed: prompts.Tell(wavemsg::WaveLoadFailed); break;
    case FilePreview::StartFailed: prompts.Tell(StartPlayWaveFailed); break;
    }
}

void CWaveTableModel::BrowserKeyPressed(BrowserKey key)
{
    switch (key) {
    case BrowserKey::Space:
    case BrowserKey::Right:
        OpenBrowserEntry();
        break;
    case BrowserKey::Left:
        ShowParent();
        break;
    case BrowserKey::Backspace:
        // Backspace loads only a selected file; a folder or no selection does nothing.
        if (CanLoadFromBrowser())
            LoadFromBrowser();
        break;
    }
}

void CWaveTableModel::LoadFromBrowser()
{
    const CWaveDirNode* node = BrowserNode();
    if (!node || node->kind != WaveDirNodeKind::File)
        return;
    // The slot's name is the file name without its last extension: "kick.wav" gives "kick",
    // "a.b.wav" gives "a.b", and a name without a dot stays whole.
    std::string name = node->name.substr(0, node->name.find_last_of('.'));
    if (!session.Waves().LoadWave(slot, session.WaveDirTree().FullPath(*node), name))
        prompts.Tell(wavemsg::LoadWaveFailed);
}
