/*
 * Works out the path of the user's settings file. XDG_CONFIG_HOME is used when it is absolute,
 * otherwise HOME followed by "/.config", with the organisation folder and application file name
 * appended. An empty result means no place is known.
 */
#include <platform/SettingsPath.h>

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform {

std::string SettingsPathFor(const char* xdgConfigHome, const char* home) {
    std::string config;
    // Relative values are to be ignored, as the XDG base directory rules say.
    if (xdgConfigHome && xdgConfigHome[0] == '/') config = xdgConfigHome;
    else if (home && home[0] == '/') config = std::string(home) + "/.config";
    else return {};
    while (config.size() > 1 && config.back() == '/') config.pop_back();
    // Trailing slashes are stripped first, so an XDG_CONFIG_HOME of "/cfg//" gives "/cfg/" plus
    // the organisation, then "/" plus the application and ".ini".
    return config + "/" + SettingsOrganisation + "/" + SettingsApplication + ".ini";
}

std::string UserSettingsPath() {
    const char* home = std::getenv("HOME");
    std::string fromPasswd;
    // When HOME is unset or relative, the password entry of the real user id is used instead. If
    // that lookup fails, home becomes empty, and only an absolute XDG_CONFIG_HOME can still give a
    // path.
    if (!home || home[0] != '/') {
        std::vector<char> buffer(16384);
        struct passwd entry;
        struct passwd* found = nullptr;
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir)
            fromPasswd = found->pw_dir;
        // fromPasswd owns the text home now points to, so it must outlive the call below.
        home = fromPasswd.c_str();
    }
    return SettingsPathFor(std::getenv("XDG_CONFIG_HOME"), home);
}

}  // namespace platform
