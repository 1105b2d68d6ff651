#include "driverhost/DriverChoice.h"

int ChooseAudioDriver(const std::vector<CAudioDriverEntry>& drivers, std::string_view storedName)
{
    constexpr std::string_view fallbackPrefix = "Silent";
    int silent = -1;
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        const std::string& name = drivers[i].name;
        if (!storedName.empty() && name == storedName)
            return static_cast<int>(i);
        if (name.starts_with(fallbackPrefix))
            silent = static_cast<int>(i);
    }
    if (silent >= 0)
        return silent;
    return drivers.empty() ? -1 : 0;
}
