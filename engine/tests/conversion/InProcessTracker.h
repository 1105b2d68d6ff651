// The tracker machine built into the test, under the library's name, so that
// a test can look at its voices; every other type is the registry's.
#pragma once

#include "TrackerDescription.h"
#include "TrackerMachine.h"

#include "registry/MachineTypeRegistry.h"

#include <string_view>

struct InProcessTracker : CMachineTypeFinder {
    explicit InProcessTracker(const CMachineTypeFinder& others) : others(others) {}
    static CMachinePlugin* Create() { return new tracker::CTrackerMachine(); }

    const CMachineType* FindMachineType(std::string_view name) const override
    {
        return name == trackerType.name ? &trackerType : others.FindMachineType(name);
    }

    const CMachineTypeFinder& others;
    CMachineType trackerType{MachineKindGenerator, "Vantrel Tracker", nullptr, &tracker::TrackerDescription,
                             &Create};
};
