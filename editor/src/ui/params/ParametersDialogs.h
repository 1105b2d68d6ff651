// The editor's Parameters dialogs, at most one per machine, made on demand
// and kept (hidden by Enter) until Escape or the close box ends one, or its
// machine goes: a machine being removed (by the machine view, File New,
// File Open, a failed load) has its dialog closed before it is deleted,
// since the change stream tells MachineRemoving at once.
// User-interface thread only.
#pragma once

#include <QPointer>

#include <map>

class CHostMachine;
class CParametersDlg;
class CSongSession;
class QWidget;
struct SongChange;

class CParametersDialogs {
public:
    // The dialogs are tool windows of parent.
    CParametersDialogs(CSongSession& session, QWidget* parent);
    CParametersDialogs(const CParametersDialogs&) = delete;
    CParametersDialogs& operator=(const CParametersDialogs&) = delete;
    ~CParametersDialogs();

    // Shows the machine's dialog, made first when it has none; null for a
    // machine that is not in the song.
    CParametersDlg* Show(CHostMachine* machine);
    // The machine's dialog, shown or hidden, or null.
    CParametersDlg* Find(const CHostMachine* machine) const;
    void Close(const CHostMachine* machine);
    void CloseAll();

private:
    void OnChange(const SongChange& change);

    CSongSession& session;
    QWidget* parent;
    std::map<const CHostMachine*, QPointer<CParametersDlg>> dialogs;
    int subscription = 0;
};
