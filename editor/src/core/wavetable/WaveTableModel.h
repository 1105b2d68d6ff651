// What the wave table window shows and does, without the widgets: the
// selected slot and level, what the form's controls show and whether they
// are enabled, the value rules of the edits, the slot edits, the preview,
// the machine list and the browser over the wave directory tree. Every
// change goes through the session's wave edits; the window redraws from
// Form() and the change stream. User-interface thread only.
#pragma once

#include "core/wavetable/WaveDirTree.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CSongSession;
class CHostMachine;
struct CWaveLayer;
struct SongChange;

// The questions and messages of the window; a test answers from a script.
class IWaveTablePrompts {
public:
    virtual void Tell(const std::string& text) = 0;
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    // The edited name, or nothing when cancelled.
    virtual std::optional<std::string> AskName(const std::string& title, const std::string& current) = 0;
    // Empty when cancelled.
    virtual std::string OpenFileName(const std::string& title, const std::string& filter) = 0;
    virtual std::string SaveFileName(const std::string& title, const std::string& filter) = 0;

protected:
    ~IWaveTablePrompts() = default;
};

// The form as it is to be shown.
struct WaveForm {
    bool hasWave = false;  // enables Rename, Clear, Play, Export, Loop, the slider, the rate
    bool loop = false;     // checked; enables the loop edits
    int slider = 0;
    std::string fileName;
    // One row of five texts per level, in the wave's level order.
    std::vector<std::vector<std::string>> levels;
    int layer = -1;  // the selected row
    // The selected level's values; empty without one.
    std::string loopBegin, loopEnd, rate;
};

enum class BrowserKey { Space, Left, Right, Backspace };

// What a change of the song asks the window to show again.
struct WaveTableRefresh {
    bool allEntries = false;  // every slot's entry
    int entry = -1;           // one slot's entry, then selected
    bool form = false;
};

class CWaveTableModel {
public:
    CWaveTableModel(CSongSession& session, IWaveTablePrompts& prompts);

    // The slot list.
    std::string SlotEntry(int slot) const;
    int Slot() const { return slot; }
    // Selects a slot (0..199) and its first level.
    void SelectSlot(int slot);
    int Layer() const { return layer; }
    void SelectLayer(int layer);
    bool HasWave() const;
    bool HasLayer() const;
    WaveForm Form() const;

    // A change of the song: what to show again. A slot that got another
    // wave (or a new name) becomes the selected one.
    WaveTableRefresh OnChange(const SongChange& change);

    // Value edits: each returns the text the edit shows afterwards.
    void SetLoop(bool loop);
    std::string CommitLoopBegin(const std::string& text);
    std::string CommitLoopEnd(const std::string& text);
    std::string CommitRate(const std::string& text);
    // The user moved the slider.
    void SetSliderPosition(int position);
    // A level's root edited in place: false rejects the text.
    bool CommitRootNote(int layer, const std::string& text);

    // Slot edits.
    void Rename();
    void Clear();
    bool Paste(const void* bytes, size_t size);
    std::vector<uint8_t> Copy() const;
    void ImportLevel();
    void DeleteLevel();
    void Export();

    // The preview: through the chosen machine, or the built-in voice.
    void Play();
    void Stop();

    // The machine list: "<none>" and the song's machines that play waves,
    // the chosen one kept when a name still begins with it.
    void RefillMachines();
    const std::vector<std::string>& MachineItems() const { return machines; }
    int MachineChoice() const { return machineChoice; }
    void ChooseMachine(int index);
    // The chosen machine of the song; null for "<none>" or one gone.
    CHostMachine* ChosenMachine() const;

    // The browser.
    void RefreshWaveDirs();
    const CWaveDirNode& Folder() const { return *folder; }
    std::vector<std::string> BrowserEntries() const;
    int BrowserSelection() const { return browserSelection; }
    void SelectBrowserEntry(int index);
    bool HasParent() const { return folder->parent != nullptr; }
    // "<<": a file is selected.
    bool CanLoadFromBrowser() const;
    void ShowParent();
    // Double-click: a folder is opened, a file previewed.
    void OpenBrowserEntry();
    void BrowserKeyPressed(BrowserKey key);
    void LoadFromBrowser();

private:
    // A copy of the selected level's record; false without one.
    bool ReadLayer(CWaveLayer& copy) const;
    const CWaveDirNode* BrowserNode() const;
    void ShowFolder(const CWaveDirNode& node);
    void PreviewFile(const CWaveDirNode& node);

    CSongSession& session;
    IWaveTablePrompts& prompts;
    int slot = 0;
    int layer = -1;
    std::vector<std::string> machines;
    int machineChoice = 0;
    const CWaveDirNode* folder;
    int browserSelection = -1;
};
