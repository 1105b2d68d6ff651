/*
 * Keeps at most one Parameters dialog per machine, in a map keyed by the machine's pointer, made
 * on the first Show and reused after that. Every dialog leaves the map through Close, whichever of
 * its own close callback, CloseAll or a song change asks. The session's change stream drives the
 * rest: a removed machine loses its dialog, and a clear, load or resync rebuilds each dialog that
 * is left.
 */
#include "ui/params/ParametersDialogs.h"

#include "core/edits/MachineEdits.h"
#include "core/session/SongSession.h"
#include "ui/params/ParametersDialog.h"

#include <vector>

CParametersDialogs::CParametersDialogs(CSongSession& session, QWidget* parent) : session(session), parent(parent)
{
    subscription = session.Changes().Subscribe([this](const SongChange& change) { OnChange(change); });
}

CParametersDialogs::~CParametersDialogs()
{
    // Unsubscribed first, so no change arrives while the dialogs are being deleted; a QPointer
    // whose window is already gone reads null, and deleting null does nothing.
    session.Changes().Unsubscribe(subscription);
    for (auto& [machine, dialog] : dialogs)
        delete dialog.data();
}

CParametersDlg* CParametersDialogs::Find(const CHostMachine* machine) const
{
    auto found = dialogs.find(machine);
    return found == dialogs.end() ? nullptr : found->second.data();
}

CParametersDlg* CParametersDialogs::Show(CHostMachine* machine)
{
    if (!session.HasSong() || !session.Machines().Contains(machine))
        return nullptr;
    CParametersDlg* dialog = Find(machine);
    if (!dialog) {
        dialog = new CParametersDlg(session, machine, parent);
        // The dialog's own close goes through Close like every other, so its map entry is dropped
        // the same way.
        dialog->onClosed = [this, machine] { Close(machine); };
        dialogs[machine] = dialog;
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

void CParametersDialogs::Close(const CHostMachine* machine)
{
    auto found = dialogs.find(machine);
    if (found == dialogs.end())
        return;
    // Copied out before the erase, which destroys the map's entry.
    QPointer<CParametersDlg> dialog = found->second;
    dialogs.erase(found);
    if (!dialog)
        return;
    // Let go of the machine now; the window itself goes once control is
    // back in the event loop (this may run inside one of its handlers).
    dialog->Detach();
    dialog->hide();
    dialog->deleteLater();
}

void CParametersDialogs::CloseAll()
{
    while (!dialogs.empty())
        Close(dialogs.begin()->first);
}

void CParametersDialogs::OnChange(const SongChange& change)
{
    switch (change.kind) {
    case ChangeKind::MachineRemoving:
        Close(change.machine);
        break;
    case ChangeKind::SongCleared:
    case ChangeKind::SongLoaded:
    case ChangeKind::Resync: {
        // The master stays through a clear; its inputs may not.
        std::vector<const CHostMachine*> gone;
        for (auto& [machine, dialog] : dialogs) {
            if (!dialog || !session.Machines().Contains(machine))
                gone.push_back(machine);
            else
                dialog->Rebuild();
        }
        // Closed only after the loop, because Close erases from the map being walked.
        for (const CHostMachine* machine : gone)
            Close(machine);
        break;
    }
    default:
        break;
    }
}
