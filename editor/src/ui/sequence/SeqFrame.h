// The sequence window: a bar with the Step box above the sequence editor
// and its pattern list side by side, and two status panes below (the
// cursor's row, the cursor track's machine). As the active view it takes
// New track (Ctrl+Return, through the Select Machine dialog), Delete track
// (Ctrl+Del, after "sure?"), Alt+S for the Step box and its help page (F1).
#pragma once

#include "core/commands/CommandRouter.h"
#include "core/sequence/SeqEditor.h"
#include "ui/SongWindowPanes.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

class CSelectMachineDlg;
class CSeqEditorView;
class CSongSession;
class QComboBox;
class QLabel;
class QListWidget;

struct SeqFrameServices {
    // A Yes/No question under a caption, No preselected; true on Yes.
    std::function<bool(const std::string& text, const std::string& caption)> askYesNo;
    // Opens the help page of a topic.
    std::function<void(const std::string& topic)> openHelp;
};

inline constexpr const char* SequenceEditorHelpTopic = "SequenceEditor";
inline constexpr const char* DeleteTrackCaption = "Delete Track?";
inline constexpr const char* DeleteTrackQuestion = "sure?";

class CSeqFrame : public QWidget, public ICommandTarget, public ISongWindowPanes, private ISeqEditorView {
public:
    static constexpr int ListWidth = 200;
    static constexpr int StatusRowWidth = 60;

    CSeqFrame(CSongSession& session, SeqFrameServices services, QWidget* parent = nullptr);
    ~CSeqFrame() override;

    CSeqEditor& Editor() { return *editor; }
    CSeqEditorView* EditorView() const { return view; }
    QListWidget* PatternList() const { return list; }
    QComboBox* StepBox() const { return stepBox; }
    QLabel* StatusPane(int pane) const { return panes[static_cast<size_t>(pane)]; }
    // The Select Machine dialog while it is open, else null.
    CSelectMachineDlg* SelectMachineDialog() const { return selectDialog; }

    // New track: the Select Machine dialog opens; its choice gets a track.
    void OnNewTrack();
    void OnDeleteTrack();
    void DropStepBox();

    bool OnCommand(int id) override;
    bool UpdateCommand(int id, CommandState& state) override;
    // The editor and the pattern list.
    std::vector<QWidget*> Panes() const override;

private:
    void InvalidateAll() override;
    void InvalidateRect(const patterngrid::PixelRect& rect) override;
    void ListChanged() override;
    void StatusChanged() override;
    void FocusEditor();

    CSongSession& session;
    SeqFrameServices services;
    std::unique_ptr<CSeqEditor> editor;
    CSeqEditorView* view = nullptr;
    QListWidget* list = nullptr;
    QComboBox* stepBox = nullptr;
    std::array<QLabel*, CSeqEditor::StatusPanes> panes{};
    CSelectMachineDlg* selectDialog = nullptr;
    // The Select Machine dialog preselects the machine chosen last.
    std::string lastChosenMachine;
};
