// The wave table window's form: the 200 slots, the levels of the selected
// wave, the wave's loop, volume and file name, the selected level's loop
// points and rate, the preview machine, and the browser of the wave
// directory tree with its buttons. A thin widget over CWaveTableModel: it
// shows the model's form, hands the user's edits to it, and shows again
// what the change stream tells. Values set from code never come back
// through the widgets' signals. The envelope part of the form is a panel of
// its own (SetEnvelopePanel).
// User-interface thread only.
#pragma once

#include "core/commands/CommandRouter.h"
#include "core/wavetable/WaveTableModel.h"
#include "ui/SongWindowPanes.h"

#include <QListWidget>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class CSongSession;
class IUserPrompts;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMdiSubWindow;
class QPushButton;
class QSlider;
class QTreeWidget;
class QTreeWidgetItem;
struct SongChange;

inline constexpr const char* WaveTableHelpTopic = "wavetable";

// The browser list: its own key handling runs first, then the list's.
class CWaveBrowserList : public QListWidget {
public:
    using QListWidget::QListWidget;
    std::function<void(QKeyEvent*)> onKey;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

enum class WaveButton { Load, Export, Play, Stop, Rename, Paste, Clear, Refresh, Parent, PlayUnused };

class CWaveTableView : public QWidget, public ICommandTarget, public ISongWindowPanes, private IWaveTablePrompts {
public:
    CWaveTableView(CSongSession& session, CCommandRouter& router, IUserPrompts& prompts,
                   std::function<void(const std::string& topic)> openHelp, QWidget* parent = nullptr);
    ~CWaveTableView() override;

    CWaveTableModel& Model() { return model; }

    // Reads the wave folders' tree again and shows its top in the browser.
    void RefreshWaveDirs();

    // The window became active: the slot list takes the keys and the
    // machine list is filled again.
    void Activated();

    // The envelope panel takes the place of the placeholder. It lies at
    // EnvelopePanelRect; its top-left 128 x 28 pixels are under the
    // machine combo.
    void SetEnvelopePanel(QWidget* panel);
    QWidget* EnvelopePanel() const { return envelopePanel; }
    static QRect EnvelopePanelRect(int width, int height);
    // For the envelope panel: the form shows another slot or level (see
    // Model().Slot()), and the preview machine was chosen or the machine
    // list filled again (Model().MachineChoice()).
    std::function<void()> onWaveShown;
    std::function<void()> onMachineChosen;

    bool OnCommand(int id) override;
    bool UpdateCommand(int id, CommandState& state) override;
    // The slot list, the levels and the wave browser.
    std::vector<QWidget*> Panes() const override;

    // The controls, for tests.
    QListWidget* SlotList() const { return slotList; }
    QTreeWidget* LevelList() const { return levels; }
    CWaveBrowserList* Browser() const { return browser; }
    QPushButton* Button(WaveButton which) const;
    QCheckBox* LoopBox() const { return loopBox; }
    QLineEdit* LoopBeginEdit() const { return loopBegin; }
    QLineEdit* LoopEndEdit() const { return loopEnd; }
    QLineEdit* RateEdit() const { return rate; }
    QSlider* VolumeSlider() const { return volume; }
    QComboBox* MachineCombo() const { return machines; }
    QComboBox* FormatCombo() const { return format; }
    QLabel* FileNameText() const { return fileName; }

    // Pastes the clipboard's wave into the selected slot; copies the
    // selected level to the clipboard.
    void PasteFromClipboard();
    void CopyToClipboard();
    // The levels' context menu ("&Import wave...", "&Deletel level"),
    // opened at a global position without waiting for it.
    void ShowLevelMenu(const QPoint& globalPosition);
    QMenu* LevelMenu() const { return levelMenu; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // IWaveTablePrompts, through the studio's prompts.
    void Tell(const std::string& text) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    std::optional<std::string> AskName(const std::string& title, const std::string& current) override;
    std::string OpenFileName(const std::string& title, const std::string& filter) override;
    std::string SaveFileName(const std::string& title, const std::string& filter) override;

    void Build();
    void Connect();
    void OnChange(const SongChange& change);
    void RefillSlots();
    void ShowSlotEntry(int slot);
    void ShowForm();
    void ShowLayerValues(const WaveForm& form);
    void ShowBrowser();
    void ShowMachines();
    bool ClipboardHasWave() const;
    void OnBrowserKey(QKeyEvent* event);
    // The browser's step for a key on the entry of row; the folder shown
    // again when the step moved to another.
    void Browse(int row, BrowserKey key);
    void OnLevelEdited(QTreeWidgetItem* item, int column);
    void WatchActivation();

    CSongSession& session;
    CCommandRouter& router;
    IUserPrompts& prompts;
    std::function<void(const std::string&)> openHelp;
    CWaveTableModel model;
    int subscription = 0;
    QMdiSubWindow* watchedWindow = nullptr;

    QListWidget* slotList = nullptr;
    QTreeWidget* levels = nullptr;
    CWaveBrowserList* browser = nullptr;
    QPushButton* buttons[10] = {};
    QComboBox* format = nullptr;
    QLabel* fileName = nullptr;
    QCheckBox* loopBox = nullptr;
    QLineEdit* loopBegin = nullptr;
    QLineEdit* loopEnd = nullptr;
    QLineEdit* rate = nullptr;
    QSlider* volume = nullptr;
    QComboBox* machines = nullptr;
    QWidget* envelopePanel = nullptr;
    QMenu* levelMenu = nullptr;
};
