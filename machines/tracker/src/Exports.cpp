// The exports of the tracker's machine library.
#include "ImportCommand.h"
#include "TrackerDescription.h"
#include "TrackerMachine.h"

#include <new>

extern "C" {

QUOM_EXPORT const CMachineDesc* GetInfo() { return &tracker::TrackerDescription; }

QUOM_EXPORT CMachinePlugin* CreateMachine() { return new (std::nothrow) tracker::CTrackerMachine(); }

// Lets the host lend its file dialog to the "Import Module..." command.
QUOM_EXPORT void SetOpenFileDialog(OpenFileDialogFunction dialog) { tracker::SetImportFileDialog(dialog); }
}
