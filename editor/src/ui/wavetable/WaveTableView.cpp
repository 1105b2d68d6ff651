/*
 * Shows the wave slots, the levels of the chosen wave, a browser of wave folders, the loop, rate,
 * volume and preview machine of the wave, and a place for the envelope panel. State and actions
 * sit in the model, which is built with the view itself. The view builds the widgets, sends each
 * widget signal to a model call and shows the results through its Show methods and RefillSlots.
 * Those methods set widgets with their signals blocked, so only the user's own edits reach the
 * model. Song changes go to the model first, and its answer says which parts to redraw. Activation
 * of the surrounding MDI sub-window refills the preview machines.
 */
#include "ui/wavetable/WaveTableView.h"

#include "core/prompts/UserPrompts.h"
#include "core/session/SongChange.h"
#include "core/session/SongSession.h"
#include "core/wavetable/WaveTableText.h"
#include "ui/CommandIds.h"
#include "ui/EditableRows.h"
#include "ui/MenuCommand.h"
#include "ui/envelope/EnvelopePanel.h"

#include <registry/MachineTypeRegistry.h>
#include <wavefile/ClipboardWave.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTreeWidget>

#include <optional>

using namespace wavetable;

namespace {

// The clipboard's wave formats, the first one found is read.
const char* const WaveMimeTypes[] = {ClipboardWaveMimeType, "audio/x-wav", "audio/wave", "audio/vnd.wave"};

// The first of them the clipboard's data holds; null for none.
const char* ClipboardWaveType(const QMimeData* data)
{
    // Types are tried in WaveMimeTypes order, so the editor's own type wins when several are
    // offered; null data gives null.
    if (data)
        for (const char* type : WaveMimeTypes)
            if (data->hasFormat(type))
                return type;
    return nullptr;
}

struct ButtonInfo {
    WaveButton which;
    const char* text;
};
// Each button is stored at the index of its WaveButton. resizeEvent lays the buttons out in that
// index order, not in the order of this table.
const ButtonInfo ButtonTexts[] = {
    {WaveButton::Load, "<<"},         {WaveButton::Export, ">>"},        {WaveButton::Play, "Pla&y"},
    {WaveButton::Stop, "St&op"},      {WaveButton::Rename, "&Rename"},   {WaveButton::Paste, "&Paste"},
    {WaveButton::Clear, "Cl&ear"},    {WaveButton::Refresh, "Re&fresh"}, {WaveButton::Parent, "Parent"},
    {WaveButton::PlayUnused, "Play"},
};

// Keeps the wait cursor up for a scope.
struct WaitCursor {
    // The destructor restores the cursor on every way out of the scope, early returns included.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void CWaveBrowserList::keyPressEvent(QKeyEvent* event)
{
    // The hook sees the key first; the list's own handling, such as moving the current row, still
    // runs after it.
    if (onKey)
        onKey(event);
    QListWidget::keyPressEvent(event);
}

CWaveTableView::CWaveTableView(CSongSession& session, CCommandRouter& router, IUserPrompts& prompts,
                               std::function<void(const std::string&)> openHelp, QWidget* parent)
    : QWidget(parent),
      session(session),
      router(router),
      prompts(prompts),
      openHelp(std::move(openHelp)),
      model(session, *this)
{
    setObjectName("Wavetable");
    // Build must come before Connect, which wires the widgets it makes; the subscription and the
    // first fill follow.
    Build();
    Connect();
    subscription = session.Changes().Subscribe([this](const SongChange& change) { OnChange(change); });
    // The wave folders are read by start-up, in its own step (RefreshWaveDirs).
    RefillSlots();
    ShowBrowser();
    ShowMachines();
}

std::vector<QWidget*> CWaveTableView::Panes() const { return {slotList, levels, browser}; }

void CWaveTableView::RefreshWaveDirs()
{
    model.RefreshWaveDirs();
    ShowBrowser();
}

CWaveTableView::~CWaveTableView()
{
    session.Changes().Unsubscribe(subscription);
    // The router is cleared only if it still points at this view, so another active view is left
    // alone.
    if (router.ActiveView() == this)
        router.SetActiveView(nullptr);
}

QPushButton* CWaveTableView::Button(WaveButton which) const { return buttons[static_cast<int>(which)]; }

void CWaveTableView::Build()
{
    slotList = new QListWidget(this);
    slotList->setObjectName("WaveSlots");
    levels = new QTreeWidget(this);
    levels->setObjectName("WaveLevels");
    levels->setRootIsDecorated(false);
    levels->setSelectionMode(QAbstractItemView::SingleSelection);
    levels->setEditTriggers(QAbstractItemView::NoEditTriggers);
    levels->setContextMenuPolicy(Qt::CustomContextMenu);
    levels->setColumnCount(5);
    QStringList headings;
    for (const char* heading : LevelColumns)
        headings << heading;
    levels->setHeaderLabels(headings);
    levels->header()->setStretchLastSection(false);
    for (int c = 0; c < 5; ++c)
        levels->setColumnWidth(c, LevelColumnWidths[c]);
    levelMenu = new QMenu(this);
    levelMenu->setObjectName("LevelMenu");
    // Queued: the import's file dialog must not run inside the menu's event.
    ConnectMenuCommand(levelMenu->addAction("&Import wave..."), this, [this] { model.ImportLevel(); });
    // Both menu entries depend on the model's state, and ShowLevelMenu enables them by position
    // just before each popup.
    ConnectMenuCommand(levelMenu->addAction("&Deletel level"), this, [this] { model.DeleteLevel(); });
    browser = new CWaveBrowserList(this);
    browser->setObjectName("WaveBrowser");
    for (const ButtonInfo& info : ButtonTexts) {
        auto* button = new QPushButton(info.text, this);
        button->setAutoDefault(false);
        buttons[static_cast<int>(info.which)] = button;
    }
    // No function, as in the form it comes from.
    Button(WaveButton::PlayUnused)->setEnabled(false);
    format = new QComboBox(this);
    format->addItem(FormatItem);
    // Index -1 shows no format until ShowForm picks item 0 for a slot that holds a wave.
    format->setCurrentIndex(-1);
    fileName = new QLabel(this);
    fileName->setObjectName("WaveFileName");
    loopBox = new QCheckBox("&Loop", this);
    loopBegin = new QLineEdit(this);
    loopBegin->setObjectName("LoopBegin");
    loopEnd = new QLineEdit(this);
    loopEnd->setObjectName("LoopEnd");
    rate = new QLineEdit(this);
    rate->setObjectName("Rate");
    volume = new QSlider(Qt::Horizontal, this);
    volume->setObjectName("WaveVolume");
    volume->setRange(0, SliderMax);
    volume->setSingleStep(SliderLine);
    volume->setPageStep(SliderPage);
    machines = new QComboBox(this);
    machines->setObjectName("PreviewMachine");
    // The envelope part of the form comes as a panel of its own.
    envelopePanel = new QWidget(this);
    envelopePanel->setObjectName("EnvelopePanelPlaceholder");
    // Lowered so that the widgets of the form stay on top where their rectangles overlap the
    // panel.
    envelopePanel->lower();
    // Room for the column of buttons beside the slots, and for the
    // envelope below the levels' values; the song window scrolls below it.
    setMinimumSize(660, 520);
    resize(800, 600);
}

void CWaveTableView::Connect()
{
    connect(slotList, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 arrives when the list empties or loses its current row; the model keeps its slot
        // then.
        if (row < 0)
            return;
        model.SelectSlot(row);
        ShowForm();
    });
    connect(slotList, &QListWidget::itemDoubleClicked, this, [this] { model.Play(); });
    connect(levels, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Only the loop and rate fields follow a new level; the rest of the form stays as it is.
        model.SelectLayer(item ? levels->indexOfTopLevelItem(item) : -1);
        ShowLayerValues(model.Form());
    });
    // Only the root is edited in place.
    connect(levels, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { levels->editItem(item, 0); });
    connect(levels, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) { OnLevelEdited(item, column); });
    connect(levels, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowLevelMenu(levels->viewport()->mapToGlobal(at)); });
    connect(loopBox, &QCheckBox::clicked, this, [this](bool on) { model.SetLoop(on); });
    connect(loopBegin, &QLineEdit::editingFinished, this, [this] {
        // Each commit is followed by ShowForm, so the fields show what the model holds afterwards,
        // whatever was typed.
        model.CommitLoopBegin(loopBegin->text().toStdString());
        ShowForm();
    });
    connect(loopEnd, &QLineEdit::editingFinished, this, [this] {
        model.CommitLoopEnd(loopEnd->text().toStdString());
        ShowForm();
    });
    connect(rate, &QLineEdit::editingFinished, this, [this] {
        model.CommitRate(rate->text().toStdString());
        ShowForm();
    });
    // Positions set from code come with the signal blocked: only the user's moves arrive.
    connect(volume, &QSlider::valueChanged, this, [this](int position) { model.SetSliderPosition(position); });
    // activated fires only for the user's choice, never for setCurrentIndex, so ShowMachines does
    // not reach the model here.
    connect(machines, &QComboBox::activated, this, [this](int index) {
        model.ChooseMachine(index);
        if (onMachineChosen)
            onMachineChosen();
    });
    connect(Button(WaveButton::Play), &QPushButton::clicked, this, [this] { model.Play(); });
    connect(Button(WaveButton::Stop), &QPushButton::clicked, this, [this] { model.Stop(); });
    connect(Button(WaveButton::Rename), &QPushButton::clicked, this, [this] { model.Rename(); });
    connect(Button(WaveButton::Clear), &QPushButton::clicked, this, [this] { model.Clear(); });
    connect(Button(WaveButton::Paste), &QPushButton::clicked, this, [this] { PasteFromClipboard(); });
    connect(Button(WaveButton::Export), &QPushButton::clicked, this, [this] { model.Export(); });
    connect(Button(WaveButton::Load), &QPushButton::clicked, this, [this] { model.LoadFromBrowser(); });
    connect(Button(WaveButton::Refresh), &QPushButton::clicked, this, [this] { RefreshWaveDirs(); });
    connect(Button(WaveButton::Parent), &QPushButton::clicked, this, [this] {
        model.ShowParent();
        ShowBrowser();
    });
    connect(browser, &QListWidget::currentRowChanged, this, [this](int row) {
        // Load's state follows the browser entry just picked.
        model.SelectBrowserEntry(row);
        Button(WaveButton::Load)->setEnabled(model.CanLoadFromBrowser());
    });
    // A double-click opens the entry as Space does.
    connect(browser, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { Browse(browser->row(item), BrowserKey::Space); });
    browser->onKey = [this](QKeyEvent* event) { OnBrowserKey(event); };
    // A clipboard change runs the whole ShowForm, which sets the Paste button from the clipboard's
    // formats.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ShowForm(); });
}

void CWaveTableView::OnBrowserKey(QKeyEvent* event)
{
    // Other keys pass by; all keys still reach the list itself afterwards.
    static constexpr std::pair<int, BrowserKey> Keys[] = {{Qt::Key_Space, BrowserKey::Space},
                                                          {Qt::Key_Left, BrowserKey::Left},
                                                          {Qt::Key_Right, BrowserKey::Right},
                                                          {Qt::Key_Backspace, BrowserKey::Backspace}};
    for (auto [qtKey, key] : Keys)
        if (event->key() == qtKey)
            Browse(browser->currentRow(), key);
}

void CWaveTableView::Browse(int row, BrowserKey key)
{
    // The folder node's address is compared afterwards, so the list is rebuilt only when the key
    // moved into another folder.
    const CWaveDirNode* before = &model.Folder();
    model.SelectBrowserEntry(row);
    {
        // Space and Right read the file they preview.
        std::optional<WaitCursor> wait;
        // The cursor lasts only through BrowserKeyPressed and is restored at the end of the block.
        if (key == BrowserKey::Space || key == BrowserKey::Right)
            wait.emplace();
        model.BrowserKeyPressed(key);
    }
    if (&model.Folder() != before)
        ShowBrowser();
}

void CWaveTableView::OnLevelEdited(QTreeWidgetItem* item, int column)
{
    // Root notes are edited only in column 0; changes to other columns are ignored.
    if (column != 0)
        return;
    int index = levels->indexOfTopLevelItem(item);
    // A text that names no note is not taken; the row shows the root again.
    // (The rows keep their items: this one is still being committed.)
    model.CommitRootNote(index, item->text(0).toStdString());
    ShowForm();
}

void CWaveTableView::RefillSlots()
{
    // Blocked so that setCurrentRow does not call SelectSlot back into the model.
    QSignalBlocker quiet(slotList);
    slotList->clear();
    for (int slot = 0; slot < CWaveTable::SlotCount; ++slot)
        slotList->addItem(Q(model.SlotEntry(slot)));
    slotList->setCurrentRow(model.Slot());
    ShowForm();
}

void CWaveTableView::ShowSlotEntry(int slot)
{
    QSignalBlocker quiet(slotList);
    // A slot with no item changes no text, but the current row is still set from the model.
    if (QListWidgetItem* item = slotList->item(slot))
        item->setText(Q(model.SlotEntry(slot)));
    slotList->setCurrentRow(model.Slot());
}

void CWaveTableView::ShowForm()
{
    WaveForm form = model.Form();
    {
        // Blocked so that writing texts and the current item does not raise itemChanged or
        // currentItemChanged back into the model.
        QSignalBlocker quiet(levels);
        const int rows = static_cast<int>(form.levels.size());
        KeepEditableRows(*levels, rows);
        for (int r = 0; r < rows; ++r) {
            const auto& row = form.levels[static_cast<size_t>(r)];
            for (int c = 0; c < static_cast<int>(row.size()); ++c)
                levels->topLevelItem(r)->setText(c, Q(row[static_cast<size_t>(c)]));
        }
        // A layer of -1 leaves no level current.
        levels->setCurrentItem(form.layer >= 0 ? levels->topLevelItem(form.layer) : nullptr);
    }
    for (WaveButton which : {WaveButton::Export, WaveButton::Rename, WaveButton::Play, WaveButton::Clear})
        Button(which)->setEnabled(form.hasWave);
    loopBox->setEnabled(form.hasWave);
    volume->setEnabled(form.hasWave);
    rate->setEnabled(form.hasWave);
    // Paste depends only on the clipboard, so it can be enabled for an empty slot.
    Button(WaveButton::Paste)->setEnabled(ClipboardHasWave());
    {
        QSignalBlocker quiet(loopBox);
        loopBox->setChecked(form.loop);
    }
    // The loop bounds follow the loop flag, not hasWave.
    loopBegin->setEnabled(form.loop);
    loopEnd->setEnabled(form.loop);
    {
        QSignalBlocker quiet(format);
        format->setCurrentIndex(form.hasWave ? 0 : -1);
    }
    // Without a wave the slider keeps its last position, disabled.
    if (form.hasWave) {
        QSignalBlocker quiet(volume);
        volume->setValue(form.slider);
    }
    fileName->setText(Q(form.fileName));
    ShowLayerValues(form);
}

void CWaveTableView::ShowLayerValues(const WaveForm& form)
{
    for (auto [edit, text] : {std::pair{loopBegin, &form.loopBegin}, {loopEnd, &form.loopEnd}, {rate, &form.rate}}) {
        QSignalBlocker quiet(edit);
        edit->setText(Q(*text));
    }
    // The hook runs on each showing of the layer values: from ShowForm, and when the current level
    // changes.
    if (onWaveShown)
        onWaveShown();
}

void CWaveTableView::ShowBrowser()
{
    QSignalBlocker quiet(browser);
    browser->clear();
    for (const std::string& entry : model.BrowserEntries())
        browser->addItem(Q(entry));
    // The selection is cleared in both the list and the model, so Load starts disabled until an
    // entry is picked.
    browser->setCurrentRow(-1);
    model.SelectBrowserEntry(-1);
    Button(WaveButton::Parent)->setEnabled(model.HasParent());
    Button(WaveButton::Load)->setEnabled(model.CanLoadFromBrowser());
}

void CWaveTableView::ShowMachines()
{
    QSignalBlocker quiet(machines);
    machines->clear();
    for (const std::string& name : model.MachineItems())
        machines->addItem(Q(name));
    machines->setCurrentIndex(model.MachineChoice());
}

void CWaveTableView::Activated()
{
    // (The main window makes this the active view.)
    model.RefillMachines();
    ShowMachines();
    if (onMachineChosen)
        onMachineChosen();
    ShowForm();
    slotList->setFocus();
}

void CWaveTableView::OnChange(const SongChange& change)
{
    // Several parts may be redrawn for one change: the whole list, one entry, the form, or any mix
    // of them.
    WaveTableRefresh refresh = model.OnChange(change);
    if (refresh.allEntries)
        RefillSlots();
    if (refresh.entry >= 0)
        ShowSlotEntry(refresh.entry);
    if (refresh.form)
        ShowForm();
}

bool CWaveTableView::ClipboardHasWave() const
{
    // No mime data counts as no wave, because ClipboardWaveType returns null for it.
    return ClipboardWaveType(QApplication::clipboard()->mimeData()) != nullptr;
}

void CWaveTableView::PasteFromClipboard()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (const char* type = ClipboardWaveType(data)) {
        // Only the bytes of the first matching type are read.
        QByteArray bytes = data->data(type);
        // Bytes the wave reader does not take change nothing, silently.
        model.Paste(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
}

void CWaveTableView::CopyToClipboard()
{
    std::vector<uint8_t> bytes = model.Copy();
    // With nothing to copy, the clipboard is left as it was.
    if (bytes.empty())
        return;
    // The clipboard takes ownership of the QMimeData, and only the editor's own type is written
    // into it.
    auto* data = new QMimeData;
    data->setData(ClipboardWaveMimeType,
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    QApplication::clipboard()->setMimeData(data);
}

void CWaveTableView::ShowLevelMenu(const QPoint& globalPosition)
{
    // Actions are addressed by position: 0 is import and 1 is delete, in the order Build added
    // them.
    levelMenu->actions().at(0)->setEnabled(model.HasWave());
    levelMenu->actions().at(1)->setEnabled(model.HasLayer());
    levelMenu->popup(globalPosition);
}

bool CWaveTableView::OnCommand(int id)
{
    switch (id) {
    case cmd::EditPaste:
        PasteFromClipboard();
        return true;
    case cmd::EditCopy:
        CopyToClipboard();
        return true;
    // Context help counts as handled even when no help opener was given.
    case cmd::ContextHelp:
        if (openHelp)
            openHelp(WaveTableHelpTopic);
        return true;
    default:
        return false;
    }
}

bool CWaveTableView::UpdateCommand(int id, CommandState& state)
{
    switch (id) {
    case cmd::EditPaste:
        state.enabled = ClipboardHasWave();
        return true;
    case cmd::EditCopy:
        // Copy follows HasLayer, while Paste follows the clipboard alone, as in OnCommand.
        state.enabled = model.HasLayer();
        return true;
    case cmd::ContextHelp:
        return true;
    default:
        return false;
    }
}

QRect CWaveTableView::EnvelopePanelRect(int width, int height)
{
    return CEnvelopePanel::FormGeometry({width, height});
}

void CWaveTableView::SetEnvelopePanel(QWidget* panel)
{
    // A null panel keeps the placeholder, and with it the old panel.
    if (!panel)
        return;
    // The widget it replaces, the placeholder or an earlier panel, is deleted; the new one is
    // reparented to the view, which then owns it.
    delete envelopePanel;
    envelopePanel = panel;
    panel->setParent(this);
    panel->setGeometry(EnvelopePanelRect(width(), height()));
    panel->lower();
    panel->show();
}

void CWaveTableView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int cx = width();
    const int cy = height();
    // An empty size lays nothing out, so no geometry gets a negative height.
    if (cx <= 0 || cy <= 0)
        return;
    // The top part ends 240 pixels above the bottom, and the lower 224 pixels hold the levels and
    // the form. At a height of 600, the slots are 360 tall and the levels run from 376 to 592.
    slotList->setGeometry(8, 8, 186, cy - 240);
    int y = 8;
    for (QPushButton* button : buttons) {
        // Buttons stack 26 pixels apart, each 24 tall, leaving a 2 pixel gap.
        button->setGeometry(202, y, 102, 24);
        y += 26;
    }
    // At a width of 800 the browser runs from 312 to 792, leaving an 8 pixel margin on the right.
    browser->setGeometry(312, 8, cx - 320, cy - 240);
    levels->setGeometry(8, cy - 224, 284, 216);
    fileName->setGeometry(300, cy - 224, cx - 308, 16);
    format->setGeometry(300, cy - 208, 160, 22);
    loopBox->setGeometry(300, cy - 180, 50, 16);
    loopBegin->setGeometry(350, cy - 182, 56, 18);
    loopEnd->setGeometry(410, cy - 182, 56, 18);
    volume->setGeometry(470, cy - 204, 160, 20);
    rate->setGeometry(478, cy - 182, 56, 18);
    machines->setGeometry(300, cy - 158, 120, 22);
    envelopePanel->setGeometry(EnvelopePanelRect(cx, cy));
    envelopePanel->lower();
}

void CWaveTableView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each show looks for the sub-window again; WatchActivation connects only to a window it is
    // not yet watching.
    WatchActivation();
}

void CWaveTableView::WatchActivation()
{
    // The song window around the view tells when it becomes active.
    auto* window = qobject_cast<QMdiSubWindow*>(parentWidget());
    // The nearest QMdiSubWindow among the ancestors is taken.
    for (QWidget* up = parentWidget(); !window && up; up = up->parentWidget())
        window = qobject_cast<QMdiSubWindow*>(up);
    // Nothing is connected without a sub-window in an MDI area, or twice for the same window.
    if (!window || window == watchedWindow || !window->mdiArea())
        return;
    watchedWindow = window;
    connect(window->mdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* active) {
        if (active == watchedWindow)
            Activated();
    });
    // A window already active sends no activation signal, so Activated runs now.
    if (window->mdiArea()->activeSubWindow() == window)
        Activated();
}

void CWaveTableView::Tell(const std::string& text) { prompts.Message(text, MessageCaption); }

bool CWaveTableView::AskYesNo(const std::string& text, const std::string& caption)
{
    return prompts.AskYesNo(text, caption);
}

std::optional<std::string> CWaveTableView::AskName(const std::string& title, const std::string& current)
{
    return prompts.AskName(title, current);
}

std::string CWaveTableView::OpenFileName(const std::string& title, const std::string& filter)
{
    return prompts.OpenFileName(title, filter);
}

std::string CWaveTableView::SaveFileName(const std::string& title, const std::string& filter)
{
    return prompts.SaveFileName(title, filter);
}
