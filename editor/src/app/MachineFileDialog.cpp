/*
 * Gives machine libraries a file-open function that asks through the program's prompts.
 * LendFileDialogToMachines stores the prompts in an atomic, then walks each registered machine
 * type and hands its library AskForMachineFile, or null to withdraw it. AskForMachineFile reads
 * the stored prompts on every call and copies the chosen path into the library's buffer.
 */
#include "app/MachineFileDialog.h"

#include "app/UserPrompts.h"

#include <platform/Library.h>
#include <registry/MachineTypeRegistry.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace {

// The library's side of the hand-over, as it exports it.
extern "C" {
typedef bool (*OpenFileDialogFunction)(const char* title, const char* filter, char* path, int pathSize);
typedef void (*SetOpenFileDialogFunction)(OpenFileDialogFunction dialog);
}

std::atomic<IUserPrompts*> lentPrompts{nullptr};

extern "C" bool AskForMachineFile(const char* title, const char* filter, char* path, int pathSize)
{
    IUserPrompts* prompts = lentPrompts.load();
    if (prompts == nullptr || path == nullptr || pathSize <= 0)
        return false;
    const std::string chosen = prompts->OpenFileName(title ? title : "", filter ? filter : "");
    // A path that does not fit is not cut: a shortened path names another file.
    if (chosen.empty() || chosen.size() >= static_cast<size_t>(pathSize))
        return false;
    // The size check above leaves room for the terminator: with pathSize 10, a 9-character path
    // copies 10 bytes, while a 10-character one was already refused.
    std::memcpy(path, chosen.c_str(), chosen.size() + 1);
    return true;
}

}  // namespace

void LendFileDialogToMachines(CMachineTypeRegistry& registry, IUserPrompts* prompts)
{
    // Stored before any library gets the function, so a call made during the walk already finds
    // these prompts.
    lentPrompts.store(prompts);
    const CMachineType* type = nullptr;
    for (const char* name = registry.First(&type); name != nullptr; name = registry.Next(&type)) {
        // Types without a loaded module have no library to ask, so they are skipped.
        if (type == nullptr || type->module == nullptr)
            continue;
        std::string error;
        void* symbol = static_cast<const platform::Library*>(type->module)->Symbol("SetOpenFileDialog", error);
        if (symbol != nullptr)
            reinterpret_cast<SetOpenFileDialogFunction>(symbol)(prompts ? &AskForMachineFile : nullptr);
    }
}
