// The "Import Module..." command: asks the host's file dialog for a module
// and imports its samples, telling the user when that fails.
#pragma once

#include <quom/MachineInterface.h>
#include <tracker/TrackerFileDialog.h>

namespace tracker {

void SetImportFileDialog(OpenFileDialogFunction dialog);

// Runs the command: the dialog, then the import. Does nothing without a dialog.
void ImportModuleCommand(CHostCallbacks& host);

// Imports the module file at path; false (after a message) when it fails.
bool ImportModuleFile(const char* path, CHostCallbacks& host);

}  // namespace tracker
