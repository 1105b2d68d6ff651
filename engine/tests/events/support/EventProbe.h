// A song of probe machines for the event timer: each plug-in records the
// events it gets, on which thread and with which current machine, and can be
// given something to do inside OnEvent.
#pragma once

#include "events/DriverPositions.h"
#include "graph/CurrentMachine.h"
#include "graph/MasterMachine.h"
#include "hostmachine/HostMachine.h"
#include "song/Song.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <thread>
#include <vector>

namespace eventtest {

struct Delivered {
    CHostMachine* machine;       // the current machine during OnEvent
    unsigned data;
    std::thread::id thread;
};

// Every probe's deliveries, in order.
class DeliveryLog {
public:
    void Add(const Delivered& d)
    {
        std::lock_guard hold(mutex);
        entries.push_back(d);
    }
    std::vector<Delivered> Take()
    {
        std::lock_guard hold(mutex);
        return std::exchange(entries, {});
    }
    std::vector<unsigned> TakeData()
    {
        std::vector<unsigned> data;
        for (const Delivered& d : Take())
            data.push_back(d.data);
        return data;
    }

private:
    std::mutex mutex;
    std::vector<Delivered> entries;
};

inline DeliveryLog& Log()
{
    static DeliveryLog log;
    return log;
}

struct EventProbe : CMachinePlugin {
    std::function<void(unsigned)> onEvent;  // runs after the delivery is logged
    void OnEvent(unsigned data) override
    {
        Log().Add({GetCurrentMachine(), data, std::this_thread::get_id()});
        if (onEvent)
            onEvent(data);
    }
};

inline CMachinePlugin* CreateProbe() { return new EventProbe; }

inline const CMachineType& ProbeType()
{
    static const CMachineDesc desc{MachineKindGenerator, 12, 0, 0, 0, 0, 0, nullptr, 0, nullptr,
                                   "Probe", "Probe", "Tests", nullptr};
    static const CMachineType type{MachineKindGenerator, "Probe", nullptr, &desc, &CreateProbe};
    return type;
}

inline EventProbe& Probe(CHostMachine* machine) { return *static_cast<EventProbe*>(machine->GetPlugin()); }

// The driver's play clock, set by the test.
struct FakeDriverPositions final : IDriverPositions {
    std::atomic<int> play{0};
    std::atomic<int> write{0};
    int WritePosition() override { return write.load(); }
    int PlayPosition() override { return play.load(); }
    void SetPlay(uint32_t position) { play.store(static_cast<int>(position)); }
};

class ProbeSong : public CSong {
public:
    explicit ProbeSong(const CSongServices& services = {}) : CSong(nullptr, services)
    {
        CreateMachine(MasterMachineType(), "Master");
        Log().Take();
    }
    CHostMachine* AddProbe(const std::string& name) { return CreateMachine(ProbeType(), name); }
};

}  // namespace eventtest
