/*
 * Runs the "Import Module..." command: the host-lent dialog picks a path, the file's first
 * ModMaxBytes bytes are read and handed to ImportModSamples, and any failure is reported with
 * host.ShowMessage. The dialog pointer is one atomic shared by every tracker machine of the
 * library. It is set through SetImportFileDialog and read once per command, so setting and using
 * it need no lock.
 */
#include "ImportCommand.h"

#include "ModImport.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace tracker {

namespace {

std::atomic<OpenFileDialogFunction> fileDialog{nullptr};

constexpr int PathBytes = 4096;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads at most ModMaxBytes: nothing past them is ever part of a module.
bool ReadModuleFile(const char* path, std::vector<uint8_t>& bytes) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file) return false;
    bytes.resize(ModMaxBytes);
    size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    // ferror tells a read error apart from a file shorter than the buffer; the buffer is then
    // shrunk to what was read.
    if (std::ferror(file.get())) return false;
    bytes.resize(got);
    return true;
}

// Null for Ok, so only failures print a message; Truncated counts as one even though its waves
// were made.
const char* FailureText(ModImportStatus status) {
    switch (status) {
    case ModImportStatus::NotAModule: return "Import Module: the file is not a module.";
    case ModImportStatus::Truncated:
        return "Import Module: the file ends before its samples do; the missing part is silent.";
    case ModImportStatus::NoFreeWave: return "Import Module: the wave table has no free slot left.";
    case ModImportStatus::AllocFailed: return "Import Module: a wave could not be made.";
    case ModImportStatus::Ok: break;
    }
    return nullptr;
}

}  // namespace

void SetImportFileDialog(OpenFileDialogFunction dialog) { fileDialog.store(dialog); }

void ImportModuleCommand(CHostCallbacks& host) {
    OpenFileDialogFunction dialog = fileDialog.load();
    if (dialog == nullptr) return;
    char path[PathBytes] = {};
    if (!dialog("Import Module", "Sound/Noise/Pro-Tracker Modules (*.mod *.MOD)", path, PathBytes)) return;
    // Forces a terminator in case the dialog filled every byte.
    path[PathBytes - 1] = '\0';
    ImportModuleFile(path, host);
}

bool ImportModuleFile(const char* path, CHostCallbacks& host) {
    std::vector<uint8_t> bytes;
    if (path == nullptr || !ReadModuleFile(path, bytes)) {
        host.ShowMessage("Import Module: the file could not be read.");
        return false;
    }
    // Nothing here removes the waves made before a failure.
    ModImportResult result = ImportModSamples(bytes.data(), bytes.size(), host);
    if (const char* text = FailureText(result.status)) {
        host.ShowMessage(text);
        return false;
    }
    return true;
}

}  // namespace tracker
