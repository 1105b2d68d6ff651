// The audio output driver libraries of a folder: each one that exports
// GetADInfo and NewAD and names itself becomes an entry of the driver table.
#pragma once

#include <quom/WaveOutputDriver.h>

#include <platform/Library.h>

#include <memory>
#include <string>
#include <vector>

inline constexpr int MaxAudioDrivers = 64;

struct CAudioDriverEntry {
    std::string name;  // the first field of the library's info record
    const CADInfo* info = nullptr;
    NewADFunction newAD = nullptr;
    // The library's optional SetADMessageFunction export, or null.
    SetADMessageFunctionFunction setMessageFunction = nullptr;
};

// WaveOutput under the running program's folder (never the current one);
// empty when the program's folder cannot be told.
std::string ProgramDriverFolder();

// Every "*.so" regular file of folder in byte-wise name order, up to
// MaxAudioDrivers entries; later libraries are not loaded. A library that
// does not load, lacks an export or gives no name is skipped without a
// message. Loaded libraries go to loaded and stay mapped until the process
// ends, since driver objects and their threads run their code.
std::vector<CAudioDriverEntry> ScanDriverFolder(const std::string& folder, platform::LibraryLoader& loader,
                                                std::vector<std::unique_ptr<platform::Library>>& loaded);
