// How the host lends the tracker library its file dialog.
//
// The library sees only the machine interface and can show no window of its
// own. A host that can ask the user for a file looks up the exported
// function `SetOpenFileDialog` in the library (by name, with dlsym) and hands
// it a function of this type; the "Import Module..." command then asks it for
// the file to import. Without one the command does nothing.
#pragma once

extern "C" {
// Asks the user for a file to open. title is the dialog's caption, filter a
// file-type filter in the form "Text (*.a *.b)". On OK writes the chosen path,
// NUL-terminated, into path (pathSize bytes) and answers true; false on Cancel.
typedef bool (*OpenFileDialogFunction)(const char* title, const char* filter, char* path, int pathSize);

// Installs the dialog for every tracker machine of the program (null removes it).
typedef void (*SetOpenFileDialogFunction)(OpenFileDialogFunction dialog);
}
