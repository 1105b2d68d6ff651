/*
 * Builds the sequence window: a Step bar, a splitter with the editor view and the pattern list,
 * and a status bar. The frame is the editor's view interface. The editor calls back here to
 * repaint, to refill the list and to refresh the status panes, and the frame passes these on to
 * its widgets. Commands come in through OnCommand and UpdateCommand. After the Step box, the list
 * or the Select Machine dialog is used, the keyboard goes back to the editor view. The view holds
 * a reference to the editor, so the destructor deletes it before the editor is destroyed.
 */
#include "ui/sequence/SeqFrame.h"

#include "core/session/SongSession.h"
#include "ui/ClosingComboBox.h"
#include "ui/CommandIds.h"
#include "ui/ListTexts.h"
#include "ui/dialogs/SelectMachineDialog.h"
#include "ui/pattern/GridPainting.h"
#include "ui/sequence/SeqEditorView.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// The step choices, powers of two from 1 to 256.
const char* const StepTexts[] = {"1", "2", "4", "8", "16", "32", "64", "128", "256"};

}  // namespace

CSeqFrame::CSeqFrame(CSongSession& session, SeqFrameServices services, QWidget* parent)
    : QWidget(parent), session(session), services(std::move(services)),
      editor(std::make_unique<CSeqEditor>(session))
{
    auto* bar = new QWidget(this);
    bar->setObjectName("SequenceBar");
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    // The buddy shows the mnemonic; Alt+S stays the main window's chord.
    auto* stepLabel = new QLabel("&Step", bar);
    barLayout->addWidget(stepLabel);
    auto* box = new CClosingComboBox(bar);
    stepLabel->setBuddy(box);
    box->setObjectName("StepBox");
    box->setFocusPolicy(Qt::ClickFocus);
    for (const char* text : StepTexts)
        box->addItem(text);
    // Preselects the item whose text matches the editor's default step.
    box->setCurrentText(QString::number(CSeqEditor::DefaultStep));
    // Closing the box without a choice also hands the keys back.
    box->onClosed = [this] { FocusEditor(); };
    connect(box, &QComboBox::activated, this, [this](int index) {
        // The step is parsed from the item's text: "16" gives 16.
        editor->SetStep(stepBox->itemText(index).toInt());
        FocusEditor();
    });
    stepBox = box;
    barLayout->addWidget(box);
    barLayout->addStretch(1);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    view = new CSeqEditorView(*editor, splitter);
    view->setObjectName("SequenceEditor");
    list = new QListWidget(splitter);
    list->setObjectName("SequencePatternList");
    list->setViewMode(QListView::ListMode);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // ClickFocus keeps Tab from moving the keyboard onto the list.
    list->setFocusPolicy(Qt::ClickFocus);
    // A click only gives the keyboard back: the choice is the editor's
    // (Ctrl+Up and Ctrl+Down), so the list shows it again.
    connect(list, &QListWidget::itemPressed, this, [this] {
        // ListChanged rewrites the list from the editor, so the row the click selected is replaced
        // by the editor's own choice.
        ListChanged();
        FocusEditor();
    });
    splitter->addWidget(view);
    splitter->addWidget(list);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a width of 1024 is assumed.
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    // With 1680 available, the view starts at 1470 and the list at 200. Only the view grows with
    // the window.
    splitter->setSizes({screenWidth * 7 / 8, ListWidth});

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // Pane 0 has a fixed width and does not stretch; each later pane stretches equally.
    for (int pane = 0; pane < CSeqEditor::StatusPanes; ++pane) {
        auto* label = new QLabel(status);
        if (pane == 0)
            label->setFixedWidth(StatusRowWidth);
        status->addPermanentWidget(label, pane == 0 ? 0 : 1);
        panes[static_cast<size_t>(pane)] = label;
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);
    layout->addWidget(status);

    // Registered before the first fill, so the editor's later changes reach this frame.
    editor->SetView(this);
    ListChanged();
    StatusChanged();
    // Giving this frame the focus gives it to the editor view.
    setFocusProxy(view);
}

CSeqFrame::~CSeqFrame()
{
    // Detached first, so the editor calls nothing on a frame that is being destroyed.
    editor->SetView(nullptr);
    // The editor's window goes with this widget, before the editor.
    delete view;
    // With view null, repaint and focus requests that come later do nothing.
    view = nullptr;
}

void CSeqFrame::InvalidateAll()
{
    if (view)
        view->update();
}

void CSeqFrame::InvalidateRect(const patterngrid::PixelRect& rect)
{
    // An empty rectangle asks for no repaint.
    if (view && !rect.IsEmpty())
        view->update(GridRect(rect));
}

void CSeqFrame::ListChanged()
{
    const CSeqPatternList& items = editor->List();
    // Filling the list and setting its row emit no signals while the blocker lives.
    QSignalBlocker quiet(list);
    ShowTexts(*list, items.Items());
    list->setCurrentRow(items.Selected());
}

void CSeqFrame::StatusChanged()
{
    for (int pane = 0; pane < CSeqEditor::StatusPanes; ++pane)
        panes[static_cast<size_t>(pane)]->setText(QString::fromStdString(editor->StatusText(pane)));
}

void CSeqFrame::FocusEditor()
{
    if (view)
        view->setFocus(Qt::OtherFocusReason);
}

void CSeqFrame::DropStepBox()
{
    // The box takes the focus and opens its popup at once.
    stepBox->setFocus(Qt::ShortcutFocusReason);
    stepBox->showPopup();
}

void CSeqFrame::OnNewTrack()
{
    // While a dialog is open, New track is ignored.
    if (selectDialog)
        return;
    selectDialog = new CSelectMachineDlg(session.Song(), lastChosenMachine, this);
    // The dialog deletes itself when it closes. The finished handler clears selectDialog, so no
    // stale pointer is left.
    selectDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(selectDialog, &QDialog::finished, this, [this](int result) {
        CSelectMachineDlg* closed = selectDialog;
        selectDialog = nullptr;
        // The machine may have gone while the dialog was open.
        if (result == QDialog::Accepted && closed->Result())
            editor->AddTrack(closed->Result());
        FocusEditor();
    });
    // open() returns at once, and the result arrives through finished.
    selectDialog->open();
}

void CSeqFrame::OnDeleteTrack()
{
    // Without an askYesNo service, or with no track that can be deleted, nothing happens.
    if (!editor->CanDeleteTrack() || !services.askYesNo)
        return;
    if (services.askYesNo(DeleteTrackQuestion, DeleteTrackCaption))
        editor->DeleteTrack();
}

bool CSeqFrame::OnCommand(int id)
{
    // true means the command was handled here; false leaves it to other targets.
    switch (id) {
    case cmd::NewPattern: OnNewTrack(); return true;
    case cmd::RemovePattern: OnDeleteTrack(); return true;
    case cmd::DropStepBox: DropStepBox(); return true;
    case cmd::ContextHelp:
        if (services.openHelp)
            services.openHelp(SequenceEditorHelpTopic);
        return true;
    default: return false;
    }
}

bool CSeqFrame::UpdateCommand(int id, CommandState& state)
{
    switch (id) {
    case cmd::NewPattern:
    case cmd::DropStepBox:
    // These are always available, and the state is left as it is.
    case cmd::ContextHelp: return true;
    case cmd::RemovePattern:
        // Delete track is enabled only while the editor allows it.
        state.enabled = editor->CanDeleteTrack();
        return true;
    default: return false;
    }
}

// The editor view first, then the list.
std::vector<QWidget*> CSeqFrame::Panes() const { return {view, list}; }
