/*
 * Reports whether the host's current driver entry has a Silent name; an index that is negative or
 * out of range counts as not silent.
 */
#include "core/prefs/SilentDriverNotice.h"

#include <driverhost/AudioDriverHost.h>
#include <driverhost/DriverChoice.h>

bool PlaysOnSilentDriver(const CAudioDriverHost* drivers)
{
    if (!drivers)
        return false;
    const int current = drivers->CurrentIndex();
    const auto& table = drivers->Drivers();
    return current >= 0 && current < static_cast<int>(table.size()) && IsSilentDriverName(table[current].name);
}
