// Machine libraries can show no window of their own. A library that wants
// the user to pick a file (the tracker's module import) exports
// `SetOpenFileDialog`; the studio hands it a function that asks through the
// program's prompts.
#pragma once

class CMachineTypeRegistry;
class IUserPrompts;

// Lends the file dialog to every library of the registry that asks for one;
// prompts must outlive the libraries' use of it (null withdraws it).
void LendFileDialogToMachines(CMachineTypeRegistry& registry, IUserPrompts* prompts);
