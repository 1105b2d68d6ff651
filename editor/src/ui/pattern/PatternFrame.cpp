#include "ui/pattern/PatternFrame.h"

#include "core/session/SongSession.h"
#include "ui/CommandIds.h"
#include "ui/pattern/NewPatternDialog.h"
#include "ui/pattern/PatternEditorView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// A drop-down list that tells when its list part closes, chosen or not.
class CListBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onClosed;

    void hidePopup() override
    {
        QComboBox::hidePopup();
        if (onClosed)
            onClosed();
    }
};

struct ListInfo {
    PatternFrameList list;
    const char* label;
    int width;  // pixels
};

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
        // No buddy: Alt+M, P, W and B are the main window's chords.
        barLayout->addWidget(new QLabel(info.label, bar));
        auto* box = new CListBox(bar);
        box->setMinimumWidth(info.width);
        box->setFocusPolicy(Qt::ClickFocus);
        box->onClosed = [this] { FocusEditor(); };
        PatternFrameList list = info.list;
        connect(box, &QComboBox::activated, this, [this, list](int index) { Choose(list, index); });
        barLayout->addWidget(box);
        boxes[static_cast<size_t>(list)] = box;
    }
    barLayout->addStretch(1);

    view = new CPatternEditorView(model->Editor(), this);
    view->setObjectName("PatternEditor");

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    for (int pane = 0; pane < CPatternFrameModel::StatusPanes; ++pane) {
        auto* label = new QLabel(QString::fromStdString(model->StatusText(pane)), status);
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

    model->SetView(this);
    for (const ListInfo& info : Lists)
        ListChanged(info.list);
    for (int pane = 0; pane < CPatternFrameModel::StatusPanes; ++pane)
        StatusChanged(pane);
    setFocusProxy(view);
}

CPatternFrame::~CPatternFrame()
{
    model->SetView(nullptr);
    // The editor's view goes with this widget, before the model.
    delete view;
    view = nullptr;
}

void CPatternFrame::ListChanged(PatternFrameList list)
{
    QComboBox* box = Box(list);
    if (!box)
        return;
    const CSortedEntryList& entries = model->List(list);
    QSignalBlocker quiet(box);
    bool same = box->count() == entries.Count();
    for (int i = 0; same && i < entries.Count(); ++i)
        same = box->itemText(i).toStdString() == entries.At(i);
    if (!same) {
        box->clear();
        for (const std::string& entry : entries.Entries())
            box->addItem(QString::fromStdString(entry));
    }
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

void CPatternFrame::OnNewPattern()
{
    CPatternEditor& editor = Editor();
    if (!editor.Machine() || dialog)
        return;
    CNewPatternForm form(*editor.Machine(), PatternDialogForm::New, {}, 0, editor.rememberedLength);
    dialog = new CNewPatternDialog(std::move(form), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this](int result) {
        CNewPatternDialog* closed = dialog;
        dialog = nullptr;
        if (result != QDialog::Accepted)
            return;
        CPatternEditor& shown = Editor();
        shown.rememberedLength = closed->LengthText();
        std::string message = shown.CreatePattern(closed->Name(), closed->LengthText());
        if (!message.empty() && services.tell)
            services.tell(message);
        FocusEditor();
    });
    dialog->open();
}

bool CPatternFrame::OnCommand(int id)
{
    switch (id) {
    case cmd::DropMachineBox: DropList(PatternFrameList::Machines); return true;
    case cmd::DropPatternBox: DropList(PatternFrameList::Patterns); return true;
    case cmd::DropWaveBox: DropList(PatternFrameList::Waves); return true;
    case cmd::DropOctaveBox: DropList(PatternFrameList::Octaves); return true;
    case cmd::NewPattern: OnNewPattern(); return true;
    case cmd::ContextHelp:
        if (services.openHelp)
            services.openHelp(PatternEditorHelpTopic);
        return true;
    default: return false;
    }
}

bool CPatternFrame::UpdateCommand(int id, CommandState& state)
{
    switch (id) {
    case cmd::DropMachineBox:
    case cmd::DropPatternBox:
    case cmd::DropWaveBox:
    case cmd::DropOctaveBox:
    case cmd::ContextHelp: return true;
    case cmd::NewPattern:
        state.enabled = Editor().Machine() != nullptr;
        return true;
    default: return false;
    }
}
