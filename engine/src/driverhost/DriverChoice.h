// Which driver of the table the host starts with.
#pragma once

#include "driverhost/DriverFolder.h"

#include <string_view>
#include <vector>

// The driver named exactly storedName (letter case counts); else the last
// Silent driver; else the first. -1 for an empty table.
int ChooseAudioDriver(const std::vector<CAudioDriverEntry>& drivers, std::string_view storedName);

// A driver whose name begins with "Silent": it plays nothing.
bool IsSilentDriverName(std::string_view name);
