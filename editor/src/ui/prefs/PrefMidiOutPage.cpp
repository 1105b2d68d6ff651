/*
 * Lays out the device list and its note by hand in resizeEvent, at fixed pixel places. Fill shows
 * at most DeviceCount port names and checks each one according to MidiOutChoice. Apply sends the
 * names with their check states and shows each failure message that comes back.
 */
#include "ui/prefs/PrefMidiOutPage.h"

#include "core/prefs/MidiOutChoice.h"
#include "core/prefs/PreferenceEdits.h"
#include "core/prompts/UserPrompts.h"
#include "core/session/SongSession.h"

#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>

namespace {

// The list's place on the page, in pixels.
constexpr int ListMargin = 17;
// The list's top and bottom edges; the note sits 8 pixels below ListBottom.
constexpr int ListTop = 35;
constexpr int ListBottom = 215;

}  // namespace

CPrefMidiOut::CPrefMidiOut(CSongSession& session, IUserPrompts& prompts, QWidget* parent)
    : CPrefPage(parent), session(session), prompts(prompts)
{
    setObjectName("MidiOutputPage");
    auto* title = new QLabel("Output Devices:", this);
    title->move(ListMargin, 12);
    devices = new QListWidget(this);
    devices->setObjectName("MidiOutDevices");
    note = new QLabel("Check the devices you want to use in Quom ", this);
    // Leaves room under the list for the note.
    setMinimumHeight(ListBottom + 40);
    connect(devices, &QListWidget::itemChanged, this, [this] { SetModified(); });
}

void CPrefMidiOut::resizeEvent(QResizeEvent* event)
{
    // The list spans the page width less a margin on each side.
    devices->setGeometry(ListMargin, ListTop, width() - 2 * ListMargin, ListBottom - ListTop);
    note->setGeometry(ListMargin, ListBottom + 8, width() - 2 * ListMargin, note->sizeHint().height());
    CPrefPage::resizeEvent(event);
}

void CPrefMidiOut::Fill()
{
    QSignalBlocker quiet(devices);
    devices->clear();
    listed = session.Preferences().MidiOutNames();
    // Names beyond DeviceCount are dropped, so listed and the rows stay the same length.
    if (listed.size() > static_cast<size_t>(CMidiOutDevices::DeviceCount))
        listed.resize(static_cast<size_t>(CMidiOutDevices::DeviceCount));
    // checks is read by the same index as listed.
    const std::vector<bool> checks = session.MidiOutChoice().ChecksFor(listed);
    for (size_t i = 0; i < listed.size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(listed[i]), devices);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checks[i] ? Qt::Checked : Qt::Unchecked);
    }
}

bool CPrefMidiOut::Apply()
{
    std::vector<bool> checked;
    // States are collected in row order, which is listed's order because Fill created the rows
    // from it.
    for (int i = 0; i < devices->count(); ++i)
        checked.push_back(devices->item(i)->checkState() == Qt::Checked);
    // Each failure is shown, yet Apply returns true, so the other pages still apply.
    for (const std::string& failure : session.Preferences().SetMidiOutDevices(listed, checked))
        prompts.Message(failure, "Quom");
    return true;
}
