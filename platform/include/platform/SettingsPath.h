// Where the program's settings file lives: the same file QSettings uses for
// organisation "Vantrel", application "Quom" in INI format.
#pragma once

#include <string>

namespace platform {

inline constexpr const char* SettingsOrganisation = "Vantrel";
inline constexpr const char* SettingsApplication = "Quom";

// <config>/Vantrel/Quom.ini, where <config> is $XDG_CONFIG_HOME when it is
// an absolute path, else <home>/.config. Empty when neither is known.
std::string SettingsPathFor(const char* xdgConfigHome, const char* home);

// The same from this process's environment (the password database when HOME
// is unset).
std::string UserSettingsPath();

}  // namespace platform
