// The pattern window around the editor: its four lists (the song's
// machines, the shown machine's patterns, the waves of the wave table, the
// base octaves) and its three status panes, kept in step with the song
// through the change stream, and the editor they drive. Qt-free: the
// window mirrors the lists into its drop-down boxes.
//
// The lists are sorted case-insensitively; "next" and "previous" follow
// that order. Machines and patterns are found by their exact names, waves
// by the two hex digits their entries begin with. User-interface thread only.
#pragma once

#include "core/pattern/PatternEditor.h"
#include "core/pattern/SortedEntryList.h"

#include <array>
#include <map>
#include <string>

class CSongSession;
struct SongChange;

enum class PatternFrameList { Machines, Patterns, Waves, Octaves };

class IPatternFrameView {
public:
    // The entries or the selection of a list changed.
    virtual void ListChanged(PatternFrameList list) = 0;
    virtual void StatusChanged(int pane) = 0;

protected:
    ~IPatternFrameView() = default;
};

class CPatternFrameModel final : public IPatternFrame {
public:
    static constexpr int StatusPanes = 3;

    explicit CPatternFrameModel(CSongSession& session);
    ~CPatternFrameModel();
    CPatternFrameModel(const CPatternFrameModel&) = delete;
    CPatternFrameModel& operator=(const CPatternFrameModel&) = delete;

    void SetView(IPatternFrameView* view) { this->view = view; }
    CPatternEditor& Editor() { return editor; }
    const CSortedEntryList& List(PatternFrameList list) const;
    const std::string& StatusText(int pane) const { return status[static_cast<size_t>(pane)]; }

    // The user chose an entry of a list: the editor shows it.
    void Choose(PatternFrameList list, int index);
    void ChooseMachine(int index) { Choose(PatternFrameList::Machines, index); }
    void ChoosePattern(int index) { Choose(PatternFrameList::Patterns, index); }
    void ChooseWave(int index) { Choose(PatternFrameList::Waves, index); }
    void ChooseOctave(int index) { Choose(PatternFrameList::Octaves, index); }
    // The next or previous entry of a list, when there is one, is shown.
    void Step(PatternFrameList list, bool next);

    // The lists' operations.
    void AddMachine(const std::string& name);
    // The entry goes; when it is the shown machine, the editor shows the master.
    void RemoveMachine(const CHostMachine* machine);
    void AddPattern(const std::string& name);
    void AddWave(const std::string& text);
    // The entry of slot + 1; when it is the selected one, entry 0 is
    // selected and wave 1 becomes the current wave.
    void RemoveWave(int slot);
    void ClearWaves();
    // The wave number in the text's first two hex digits becomes current.
    void SetWaveFromText(const std::string& text);

    // IPatternFrame, for the editor.
    void SetStatusText(int pane, const std::string& text) override;
    void SetOctave(int octave) override;
    void SelectWave(int wave) override;
    void FillPatterns(const std::vector<std::string>& names) override;
    void SelectPattern(const std::string& name) override;
    void PrevMachine() override { Step(PatternFrameList::Machines, false); }
    void NextMachine() override { Step(PatternFrameList::Machines, true); }
    void PrevPattern() override { Step(PatternFrameList::Patterns, false); }
    void NextPattern() override { Step(PatternFrameList::Patterns, true); }
    void PrevWave() override { Step(PatternFrameList::Waves, false); }
    void NextWave() override { Step(PatternFrameList::Waves, true); }

    // The lists again from the song: after it was cleared or loaded (every
    // machine is added in turn, the last one stays shown) or when changes
    // were lost (the shown machine stays when it is still there).
    void Rebuild();

private:
    void OnChange(const SongChange& change);
    CHostMachine* InSong(const CHostMachine* machine) const;
    void ListMachine(CHostMachine* machine);
    void RefillWaves();
    void UpdateWave(int wave);
    void Changed(PatternFrameList list);
    CSortedEntryList& Entries(PatternFrameList list);
    void ShowSelected(PatternFrameList list);

    CSongSession& session;
    CPatternEditor editor;
    IPatternFrameView* view = nullptr;
    int subscription = 0;
    CSortedEntryList machines;
    CSortedEntryList patterns;
    CSortedEntryList waves;
    CSortedEntryList octaves;
    // The name each machine is listed under, to find it again after a rename.
    std::map<const CHostMachine*, std::string> listedNames;
    std::array<std::string, StatusPanes> status{" ", " ", " "};
};

// "%02X. name", as the wave list shows a wave.
std::string WaveEntryText(int wave, const std::string& name);
