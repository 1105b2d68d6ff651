#include "driverhost/DriverFolder.h"

#include "driverhost/DriverClientTurn.h"

#include <platform/ProgramFiles.h>

std::string ProgramDriverFolder()
{
    const std::string program = platform::ProgramDirectory();
    if (program.empty())
        return {};
    return program + (program.back() == '/' ? "WaveOutput" : "/WaveOutput");
}

std::vector<CAudioDriverEntry> ScanDriverFolder(const std::string& folder, platform::LibraryLoader& loader,
                                                std::vector<std::unique_ptr<platform::Library>>& loaded)
{
    std::vector<CAudioDriverEntry> drivers;
    if (folder.empty())
        return drivers;
    for (const std::string& file : platform::ListLibraries(folder)) {
        if (drivers.size() >= static_cast<std::size_t>(MaxAudioDrivers))
            break;
        std::string error;
        std::unique_ptr<platform::Library> library = loader.Open(folder + "/" + file, error);
        if (!library)
            continue;
        auto getInfo = reinterpret_cast<GetADInfoFunction>(library->Symbol("GetADInfo", error));
        auto newAD = reinterpret_cast<NewADFunction>(library->Symbol("NewAD", error));
        const CADInfo* info = getInfo && newAD ? getInfo() : nullptr;
        // The name is the driver's settings section and its key in the
        // program's settings: a driver without one cannot be chosen.
        if (info && info->name && info->name[0] != '\0') {
            auto setMessageFunction =
                reinterpret_cast<SetADMessageFunctionFunction>(library->Symbol("SetADMessageFunction", error));
            // A library that is a sound server's client shares the turn of
            // the program's own clients (its MIDI ports) from the start.
            if (auto setTurn =
                    reinterpret_cast<SetADClientTurnFunction>(library->Symbol("SetADClientTurn", error)))
                setTurn(HostClientTurn());
            drivers.push_back({info->name, info, newAD, setMessageFunction});
        }
        loaded.push_back(std::move(library));
    }
    return drivers;
}
