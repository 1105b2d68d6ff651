/*
 * Builds the pattern window around a frame model it owns: a bar of four combo boxes, the editor's
 * view and a status bar of panes. The model reports through the view interface, and ListChanged
 * and StatusChanged refill the widgets. Commands arrive through OnCommand, from the router or the
 * context menu. UpdateCommand gives their enabled and checked states, which the menu reads each
 * time it opens and again before an item runs. The pattern dialog is window-modal, and at most one
 * is open at a time; its finished signal runs the chosen command.
 */
#include "ui/pattern/PatternFrame.h"

#include "core/session/SongSession.h"
#include "ui/ClosingComboBox.h"
#include "ui/CommandIds.h"
#include "ui/ListTexts.h"
#include "ui/MenuCommand.h"
#include "ui/pattern/NewPatternDialog.h"
#include "ui/pattern/PatternEditorView.h"

#include <pattern/Pattern.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

struct ListInfo {
    PatternFrameList list;
    const char* label;
    // The box's minimum width.
    int width;  // pixels
};

// The context menu: items with their commands and status bar prompts; a
// command of 0 is a separator.
struct MenuItem {
    const char* text;
    int command;
    const char* prompt;
};

// Order here is the menu's order; each entry's command id is stored in its action's data.
const MenuItem ContextItems[] = {
    {"Cu&t\tCtrl+X", cmd::EditCut, "Cut"},
    {"&Copy\tCtrl+C", cmd::EditCopy, "Copy"},
    {"&Paste\tCtrl+V", cmd::EditPaste, "Paste"},
    {nullptr, 0, nullptr},
    {"&Add track\tCtrl +", cmd::AddTrack, "Add track"},
    {"&Delete last track\tCtrl -", cmd::DeleteLastTrack, "Delete last track (affects all patterns of the machine)"},
    {nullptr, 0, nullptr},
    {"&New pattern...\tCtrl+Return", cmd::NewPattern, "Create new pattern"},
    {"Pattern pr&operties...\tCtrl+BS", cmd::PatternProperties, "Show pattern properties"},
    {"&Remove pattern...\tCtrl+Del", cmd::RemovePattern, "Remove pattern"},
    {"Cr&eate copy...\tCtrl+Shift+Return", cmd::CreatePatternCopy, "Create copy of current pattern"},
    {nullptr, 0, nullptr},
    {"&Solo Machine\tCtrl+L", cmd::SoloMachine, "Solo machine (mute other generators)"},
};

constexpr const char* SureText = "sure?";
constexpr const char* CannotPasteText = "Can't paste here";
// The caption shown over the failed-paste message.
constexpr const char* CannotPasteCaption = "Poo";

// The bar's lists, left to right; each entry's list value also indexes the boxes array.
const ListInfo Lists[] = {
    {PatternFrameList::Machines, "&Machine", 165},
    {PatternFrameList::Patterns, "&Pattern", 105},
    {PatternFrameList::Waves, "&Wave", 172},
    {PatternFrameList::Octaves, "&Base octave", 45},
};

}  // namespace

CPatternFrame::CPatternFrame(CSongSession& session, PatternFrameServices services, QWidget* parent)
    : QWidget(parent), model(std::make_unique<CPatternFrameModel>(session)), services(std::move(services))
{
    auto* bar = new QWidget(this);
    bar->setObjectName("PatternBar");
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    for (const ListInfo& info : Lists) {
        // The buddy shows the mnemonic; Alt+M, P, W and B stay the main
        // window's chords, which claim the key before any label's shortcut.
        auto* label = new QLabel(info.label, bar);
        barLayout->addWidget(label);
        auto* box = new CClosingComboBox(bar);
        label->setBuddy(box);
        box->setMinimumWidth(info.width);
        // Click focus only, so the boxes never take the keyboard by tabbing away from the editor.
        box->setFocusPolicy(Qt::ClickFocus);
        // Closing a box's popup, whether or not anything was chosen, hands the keyboard back to
        // the editor.
        box->onClosed = [this] { FocusEditor(); };
        PatternFrameList list = info.list;
        connect(box, &QComboBox::activated, this, [this, list](int index) { Choose(list, index); });
        barLayout->addWidget(box);
        boxes[static_cast<size_t>(list)] = box;
    }
    barLayout->addStretch(1);

    view = new CPatternEditorView(model->Editor(), this);
    view->setObjectName("PatternEditor");
    view->onContextMenu = [this](const QPoint& where) { ShowContextMenu(where); };
    BuildContextMenu();

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    for (int pane = 0; pane < CPatternFrameModel::StatusPanes; ++pane) {
        auto* label = new QLabel(QString::fromStdString(model->StatusText(pane)), status);
        // The first two panes have a fixed width; the rest stretch to share what is left.
        if (pane < 2)
            label->setFixedWidth(100);
        else
            label->setMinimumWidth(50);
        status->addPermanentWidget(label, pane < 2 ? 0 : 1);
        panes[static_cast<size_t>(pane)] = label;
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(view, 1);
    layout->addWidget(status);

    // Registered only after every box and pane exists, then filled once by hand with each list and
    // pane's current state.
    model->SetView(this);
    for (const ListInfo& info : Lists)
        ListChanged(info.list);
    for (int pane = 0; pane < CPatternFrameModel::StatusPanes; ++pane)
        StatusChanged(pane);
    // Focus given to the frame passes to the editor.
    setFocusProxy(view);
}

CPatternFrame::~CPatternFrame()
{
    // Unregistered first, so the model has nothing left to call.
    model->SetView(nullptr);
    // The editor's view goes with this widget, before the model.
    delete view;
    view = nullptr;
}

void CPatternFrame::ListChanged(PatternFrameList list)
{
    // The pattern dialog's form holds its machine: a change of the machine
    // list (a removal, File New, File Open) may take it away, so the dialog
    // goes unanswered.
    if (list == PatternFrameList::Machines && dialog)
        dialog->reject();
    QComboBox* box = Box(list);
    if (!box)
        return;
    const CSortedEntryList& entries = model->List(list);
    // Stops the box from signalling while it is refilled and its selection set.
    QSignalBlocker quiet(box);
    ShowTexts(*box, entries.Entries());
    box->setCurrentIndex(entries.Selected());
}

void CPatternFrame::StatusChanged(int pane)
{
    if (QLabel* label = StatusPane(pane))
        label->setText(QString::fromStdString(model->StatusText(pane)));
}

void CPatternFrame::Choose(PatternFrameList list, int index)
{
    model->Choose(list, index);
    FocusEditor();
}

void CPatternFrame::FocusEditor()
{
    if (view)
        view->setFocus(Qt::OtherFocusReason);
}

void CPatternFrame::DropList(PatternFrameList list)
{
    QComboBox* box = Box(list);
    box->setFocus(Qt::ShortcutFocusReason);
    box->showPopup();
}

void CPatternFrame::OpenPatternDialog(PatternDialogForm form)
{
    CPatternEditor& editor = Editor();
    // Nothing opens without a machine or while a dialog is already open; Properties and Copy also
    // need a shown pattern.
    if (!editor.Machine() || dialog || (form != PatternDialogForm::New && !editor.Pattern()))
        return;
    CPattern* pattern = editor.Pattern();
    // New and Copy start with an empty name and only Properties keeps the pattern's; New asks for
    // 0 rows, the others the pattern's count.
    std::string name = form == PatternDialogForm::Properties ? pattern->GetName() : std::string();
    int rows = form == PatternDialogForm::New ? 0 : pattern->GetRowCount();
    dialog = new CNewPatternDialog(CNewPatternForm(*editor.Machine(), form, name, rows, editor.rememberedLength), this);
    // Qt deletes the dialog once it closes; the finished handler below reads it before that
    // happens.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this, form](int result) {
        CNewPatternDialog* closed = dialog;
        // Cleared first, so another dialog can open even when this one was cancelled.
        dialog = nullptr;
        if (result != QDialog::Accepted)
            return;
        // The editor is looked up again when the dialog closes, not taken from the time it opened.
        CPatternEditor& shown = Editor();
        // The length is remembered only on OK, and before the command runs, whether or not the
        // command succeeds.
        shown.rememberedLength = closed->LengthText();
        std::string message;
        switch (form) {
        case PatternDialogForm::New: message = shown.CreatePattern(closed->Name(), closed->LengthText()); break;
        case PatternDialogForm::Properties:
            message = shown.ChangeProperties(closed->Name(), closed->LengthText());
            break;
        case PatternDialogForm::Copy: message = shown.CreateCopy(closed->Name()); break;
        }
        // A non-empty message is the command's reply and is shown; an empty one means nothing to
        // tell.
        if (!message.empty() && services.tell)
            services.tell(message);
        FocusEditor();
    });
    // open() returns at once; the dialog is window-modal, not a nested event loop.
    dialog->open();
}

bool CPatternFrame::Ask(const std::string& caption)
{
    // Without a question service this answers No, so the guarded command does nothing.
    return services.askYesNo && services.askYesNo(SureText, caption);
}

void CPatternFrame::BuildContextMenu()
{
    contextMenu = new QMenu(this);
    contextMenu->setObjectName("PatternContextMenu");
    for (const MenuItem& item : ContextItems) {
        if (item.command == 0) {
            contextMenu->addSeparator();
            continue;
        }
        QAction* action = contextMenu->addAction(item.text);
        action->setStatusTip(item.prompt);
        action->setData(item.command);
        // Only Solo shows a check mark; ShowContextMenu sets it from the command's state.
        action->setCheckable(item.command == cmd::SoloMachine);
        int command = item.command;
        // Queued: several commands open a dialog or a question.
        ConnectMenuCommand(action, this, [this, command] {
            CommandState state;
            // Checked again when the item runs, since the editor may have changed after the menu
            // opened.
            if (UpdateCommand(command, state) && state.enabled)
                OnCommand(command);
        });
    }
}

void CPatternFrame::ShowContextMenu(const QPoint& where)
{
    for (QAction* action : contextMenu->actions()) {
        if (action->isSeparator())
            continue;
        CommandState state;
        // The return value is ignored: the state's defaults stand for any id the frame does not
        // know.
        UpdateCommand(action->data().toInt(), state);
        action->setEnabled(state.enabled);
        action->setChecked(state.checked);
    }
    // popup() returns at once; the chosen item's command runs later, through the connection above.
    contextMenu->popup(where);
}

bool CPatternFrame::OnCommand(int id)
{
    CPatternEditor& editor = Editor();
    switch (id) {
    case cmd::DropMachineBox: DropList(PatternFrameList::Machines); return true;
    case cmd::DropPatternBox: DropList(PatternFrameList::Patterns); return true;
    case cmd::DropWaveBox: DropList(PatternFrameList::Waves); return true;
    case cmd::DropOctaveBox: DropList(PatternFrameList::Octaves); return true;
    case cmd::NewPattern: OpenPatternDialog(PatternDialogForm::New); return true;
    case cmd::PatternProperties: OpenPatternDialog(PatternDialogForm::Properties); return true;
    case cmd::CreatePatternCopy: OpenPatternDialog(PatternDialogForm::Copy); return true;
    case cmd::RemovePattern:
        // Removing asks first; any answer but Yes leaves the pattern.
        if (editor.HasPattern() && Ask("Remove pattern"))
            editor.RemoveShownPattern();
        return true;
    case cmd::AddTrack: editor.AddTrack(); return true;
    case cmd::DeleteLastTrack:
        if (editor.CanChangeTracks() && Ask("Delete last track"))
            editor.DeleteLastTrack();
        return true;
    case cmd::SoloMachine: editor.ToggleSolo(); return true;
    case cmd::EditCut: editor.Cut(); return true;
    case cmd::EditCopy: editor.Copy(); return true;
    case cmd::EditPaste:
        // Paste returns false when nothing could be pasted here, which gets its own captioned
        // message.
        if (!editor.Paste() && services.message)
            services.message(CannotPasteText, CannotPasteCaption);
        return true;
    case cmd::ContextHelp:
        if (services.openHelp)
            services.openHelp(PatternEditorHelpTopic);
        return true;
    // False for any other id, which is left unhandled here.
    default: return false;
    }
}

bool CPatternFrame::UpdateCommand(int id, CommandState& state)
{
    CPatternEditor& editor = Editor();
    switch (id) {
    case cmd::DropMachineBox:
    case cmd::DropPatternBox:
    case cmd::DropWaveBox:
    case cmd::DropOctaveBox:
    // Always available: state is left as the caller passed it in.
    case cmd::ContextHelp: return true;
    case cmd::NewPattern: state.enabled = editor.Machine() != nullptr; return true;
    case cmd::PatternProperties:
    case cmd::RemovePattern:
    case cmd::CreatePatternCopy: state.enabled = editor.HasPattern(); return true;
    case cmd::AddTrack:
    case cmd::DeleteLastTrack: state.enabled = editor.CanChangeTracks(); return true;
    case cmd::SoloMachine:
        state.enabled = editor.CanSolo();
        // Enabled and checked are set separately, so Solo can show as checked while it cannot be
        // toggled.
        state.checked = editor.IsSoloed();
        return true;
    case cmd::EditCut:
    case cmd::EditCopy: state.enabled = editor.CanCopy(); return true;
    case cmd::EditPaste: state.enabled = editor.CanPaste(); return true;
    default: return false;
    }
}
