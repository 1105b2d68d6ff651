/*
 * Keeps rows and shares as parallel vectors that every insert and erase changes at the same index,
 * so shares[i] belongs to rows[i]. A new row's place is found by binary search on a
 * case-insensitive name order. Tick counts timer ticks, and on every TicksPerUpdate-th one it
 * divides each machine's taken CPU time by the clock time elapsed since the last update. Reset
 * empties the accounts so the next update counts only from that moment.
 */
#include "core/cpu/CpuUsage.h"

#include <hostmachine/HostMachine.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

namespace {

bool NameBefore(const CHostMachine* a, const CHostMachine* b)
{
    const std::string& x = a->GetName();
    const std::string& y = b->GetName();
    // Characters go through unsigned char before tolower so bytes above 127 are valid arguments;
    // "bass" sorts before "Drums".
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char l, char r) {
        return std::tolower(static_cast<unsigned char>(l)) < std::tolower(static_cast<unsigned char>(r));
    });
}

}  // namespace

CCpuUsage::CCpuUsage(Clock clockFunction) : clock(std::move(clockFunction)) { lastCount = clock(); }

void CCpuUsage::Add(CHostMachine* machine)
{
    // A machine added twice keeps a single row.
    if (std::find(rows.begin(), rows.end(), machine) != rows.end())
        return;
    // upper_bound places a new machine after rows with an equal name, so equal names keep the
    // order they were added in.
    const auto at = std::upper_bound(rows.begin(), rows.end(), machine, NameBefore);
    shares.insert(shares.begin() + (at - rows.begin()), 0.0);
    rows.insert(at, machine);
}

void CCpuUsage::Remove(const CHostMachine* machine)
{
    const auto at = std::find(rows.begin(), rows.end(), machine);
    if (at == rows.end())
        return;
    shares.erase(shares.begin() + (at - rows.begin()));
    rows.erase(at);
}

void CCpuUsage::Resort()
{
    // A copy is needed because SetMachines clears rows before it adds the machines back.
    std::vector<CHostMachine*> machines = rows;
    SetMachines(machines);
}

void CCpuUsage::SetMachines(const std::vector<CHostMachine*>& machines)
{
    rows.clear();
    shares.clear();
    for (CHostMachine* machine : machines)
        Add(machine);
}

bool CCpuUsage::Tick()
{
    if (++ticks < TicksPerUpdate)
        return false;
    ticks = 0;
    const double now = clock();
    const double elapsed = now - lastCount;
    lastCount = now;
    // A clock that did not advance skips the update instead of dividing by zero; the accounts are
    // not taken, so their time is counted in the next update.
    if (!(elapsed > 0.0))
        return false;
    total = 0.0;
    for (size_t i = 0; i < rows.size(); ++i) {
        // A machine that took 0.05 over an elapsed 0.5 gets a share of 0.1, shown as "10.0%".
        shares[i] = rows[i]->TakeCpuTicks() / elapsed;
        total += shares[i];
    }
    return true;
}

void CCpuUsage::Reset()
{
    for (CHostMachine* machine : rows)
        machine->TakeCpuTicks();
    std::fill(shares.begin(), shares.end(), 0.0);
    total = 0.0;
    ticks = 0;
    lastCount = clock();
}

std::string CpuShareText(double share)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", share * 100.0);
    return text;
}

std::string CpuTotalText(double total) { return "Total: " + CpuShareText(total); }
