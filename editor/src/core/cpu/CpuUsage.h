// The CPU monitor's model: one row per machine in name order (letter case
// ignored) and, every tenth tick of the user-interface timer, each
// machine's share of the real time that passed, taken from its account of
// timed work (read and cleared in one atomic step, so a block's time is
// counted in exactly one update). User-interface thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CHostMachine;

class CCpuUsage {
public:
    // The clock of the machines' timing, in the same unit.
    using Clock = std::function<double()>;
    static constexpr int TicksPerUpdate = 10;

    explicit CCpuUsage(Clock clock);

    // Rows: the machine's name decides the place.
    void Add(CHostMachine* machine);
    void Remove(const CHostMachine* machine);
    // After a rename: the row moves to its new place.
    void Resort();
    void SetMachines(const std::vector<CHostMachine*>& machines);
    const std::vector<CHostMachine*>& Rows() const { return rows; }

    // One timer tick; true when the shares were taken anew (every tenth).
    bool Tick();
    // Starts counting afresh: every account cleared, every share 0.
    void Reset();
    double Share(size_t row) const { return row < shares.size() ? shares[row] : 0.0; }
    double Total() const { return total; }

private:
    Clock clock;
    std::vector<CHostMachine*> rows;
    std::vector<double> shares;
    double total = 0.0;
    double lastCount = 0.0;
    int ticks = 0;
};

// "12.3%" and "Total: 12.3%" for a share of 0.123.
std::string CpuShareText(double share);
std::string CpuTotalText(double total);
