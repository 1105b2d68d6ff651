/*
 * Finds the driver shared libraries in the build's driver folder, loads them with dlopen and
 * resolves their exports, so tests can build driver objects as the host does. LoadDriverNamed
 * walks the sorted file list, loading each file and comparing the name from its info record.
 * NewDriver then creates an object through the resolved NewAD and stores the test host's settings
 * functions in it. SetupFor gives each driver's test settings, and the JACK queries forward to the
 * shared JACK test support.
 */
#include "DriverLibrary.h"

#include "JackTestSupport.h"
#include "TestHost.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>

namespace drivertest {

std::vector<std::string> DriverFiles() {
    std::vector<std::string> files;
    std::error_code error;
    // With an error_code the iterator throws nothing: a missing folder sets error, the loop sees
    // no entries, and the list comes back empty.
    for (const auto& entry : std::filesystem::directory_iterator(QUOM_DRIVER_DIR, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".so") {
            files.push_back(entry.path().string());
        }
    }
    // Directory order is unspecified, so sorting by full path gives every run the same load order.
    std::sort(files.begin(), files.end());
    return files;
}

DriverLibrary LoadDriver(const std::string& path) {
    DriverLibrary library;
    library.path = path;
    // Driver libraries stay loaded, as in the host.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // EXPECT lets the test go on; the library returned then has an empty name and a null newAD,
    // which NewDriver turns into a null driver.
    EXPECT_NE(handle, nullptr) << dlerror();
    if (handle == nullptr) {
        return library;
    }
    const auto getInfo = reinterpret_cast<GetADInfoFunction>(dlsym(handle, "GetADInfo"));
    library.newAD = reinterpret_cast<NewADFunction>(dlsym(handle, "NewAD"));
    // The host hands its message function to the libraries that take one.
    if (const auto setMessageFunction =
            reinterpret_cast<SetADMessageFunctionFunction>(dlsym(handle, "SetADMessageFunction"))) {
        // Called at load time, before NewAD is called for this library.
        setMessageFunction(&HostMessage);
    }
    EXPECT_NE(getInfo, nullptr) << path;
    EXPECT_NE(library.newAD, nullptr) << path;
    if (getInfo != nullptr && getInfo() != nullptr && getInfo()->name != nullptr) {
        library.name = getInfo()->name;
    }
    return library;
}

DriverLibrary LoadDriverNamed(const std::string& name) {
    // Each file up to the match is loaded and stays loaded; a later file with the same name is
    // never reached.
    for (const auto& file : DriverFiles()) {
        DriverLibrary library = LoadDriver(file);
        if (library.name == name) {
            return library;
        }
    }
    ADD_FAILURE() << "no driver named " << name << " in " << QUOM_DRIVER_DIR;
    // The empty library has a null newAD, so a NewDriver call on it returns nullptr.
    return {};
}

DriverSetup SetupFor(const std::string& name) {
    DriverSetup setup;
    if (name == "ALSA") {
        // Devices of the test configuration (ALSA_CONFIG_PATH).
        setup.settings = {{"Device", "quom_null"}};
        setup.missingDevice = {{"Device", "quom_no_such_device"}};
    } else if (name == "JACK") {
        // A name of this process's own: several test processes share the server.
        setup.settings = {{"ClientName", jacktest::OwnName("quom-contract")}, {"ConnectPorts", "0"}};
        setup.missingDevice = {{"Server", "quom-no-such-server"}};
        setup.followsRateSetting = false;  // the server's rate
        setup.needsJackServer = true;
    }
    return setup;
}

bool JackServerAnswers() { return jacktest::ServerAnswers(); }

int JackServerXruns() { return jacktest::ServerXruns(); }

bool JackServerExpected() { return std::getenv("QUOM_JACK_RUNNING") != nullptr; }

DriverPtr NewDriver(const DriverLibrary& library) {
    if (library.newAD == nullptr) {
        return nullptr;
    }
    DriverPtr driver(library.newAD());
    if (driver) {
        // The settings functions are stored before any other driver method runs.
        GiveSettings(*driver);
    }
    return driver;
}

}  // namespace drivertest
