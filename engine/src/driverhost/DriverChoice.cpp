/*
 * Scans the table once: an exact stored-name match returns at once, while a Silent name only
 * records its index, so the last Silent entry wins when nothing matches.
 */
#include "driverhost/DriverChoice.h"

bool IsSilentDriverName(std::string_view name) { return name.starts_with("Silent"); }

int ChooseAudioDriver(const std::vector<CAudioDriverEntry>& drivers, std::string_view storedName)
{
    int silent = -1;
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        const std::string& name = drivers[i].name;
        if (!storedName.empty() && name == storedName)
            return static_cast<int>(i);
        if (IsSilentDriverName(name))
            silent = static_cast<int>(i);
    }
    if (silent >= 0)
        return silent;
    return drivers.empty() ? -1 : 0;
}
