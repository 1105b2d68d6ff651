// The pattern window: a bar with the machine, pattern, wave and base octave
// lists above the pattern editor, and three status panes below it (row,
// value, description). The lists mirror the frame model; choosing an entry
// acts on it and gives the keyboard back to the editor. As the active view
// it takes the commands of its lists (Alt+M, P, W, B), the clipboard's, the
// pattern and track commands and its help page (F1); its context menu
// offers the clipboard, pattern and track commands.
#pragma once

#include "core/commands/CommandRouter.h"
#include "core/pattern/NewPatternForm.h"
#include "core/pattern/PatternFrameModel.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

class CNewPatternDialog;
class CPatternEditorView;
class CSongSession;
class QComboBox;
class QLabel;
class QMenu;
class QPoint;

struct PatternFrameServices {
    // A message box with the program's caption.
    std::function<void(const std::string& text)> tell;
    // A message box under a caption of its own.
    std::function<void(const std::string& text, const std::string& caption)> message;
    // A question with Yes and No under a caption, No preselected; true on Yes.
    std::function<bool(const std::string& text, const std::string& caption)> askYesNo;
    // Opens the help page of a topic.
    std::function<void(const std::string& topic)> openHelp;
};

inline constexpr const char* PatternEditorHelpTopic = "PatternEditor";

class CPatternFrame : public QWidget, public ICommandTarget, private IPatternFrameView {
public:
    CPatternFrame(CSongSession& session, PatternFrameServices services, QWidget* parent = nullptr);
    ~CPatternFrame() override;

    CPatternFrameModel& Model() { return *model; }
    CPatternEditor& Editor() { return model->Editor(); }
    CPatternEditorView* EditorView() const { return view; }
    QComboBox* Box(PatternFrameList list) const { return boxes[static_cast<size_t>(list)]; }
    QLabel* StatusPane(int pane) const { return panes[static_cast<size_t>(pane)]; }
    // The pattern dialog while it is open, else null.
    CNewPatternDialog* PatternDialog() const { return dialog; }

    // The New pattern, Pattern properties and Create copy commands: the
    // dialog opens in its form; its OK runs the command.
    void OpenPatternDialog(PatternDialogForm form);
    void DropList(PatternFrameList list);
    // The context menu at a point of the screen; it stays open until an
    // item is chosen or it is closed.
    void ShowContextMenu(const QPoint& where);
    QMenu* ContextMenu() const { return contextMenu; }

    bool OnCommand(int id) override;
    bool UpdateCommand(int id, CommandState& state) override;

private:
    void ListChanged(PatternFrameList list) override;
    void StatusChanged(int pane) override;
    void Choose(PatternFrameList list, int index);
    void FocusEditor();
    void BuildContextMenu();
    bool Ask(const std::string& caption);

    std::unique_ptr<CPatternFrameModel> model;
    PatternFrameServices services;
    CPatternEditorView* view = nullptr;
    std::array<QComboBox*, 4> boxes{};
    std::array<QLabel*, CPatternFrameModel::StatusPanes> panes{};
    CNewPatternDialog* dialog = nullptr;
    QMenu* contextMenu = nullptr;
};
