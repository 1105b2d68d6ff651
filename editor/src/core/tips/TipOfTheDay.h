// The tip of the day: one line at a time from a text file the user can
// extend, going on where the last dialog stopped. Lines that begin with a
// blank, a tab or ';', and empty lines (with Unix or Windows line ends),
// are skipped; at the end the file starts again, and a file without any
// tip line ends the search after one round. User-interface thread only.
#pragma once

#include <cstdio>
#include <string>

namespace platform {
class Settings;
}

namespace tipmsg {
inline constexpr const char* DidYouKnow = "Did you know...";
inline constexpr const char* NoFile = "Tips file does not exist in the prescribed directory";
inline constexpr const char* Trouble = "Trouble reading the tips file";
inline constexpr const char* NoTips = "The tips file holds no tips.";
}  // namespace tipmsg

// The file, read in lines of at most 999 characters (a longer line is read
// in pieces, each taken as a line).
class CTipFile {
public:
    enum class Next { Tip, NoTip, Trouble };

    CTipFile() = default;
    CTipFile(const CTipFile&) = delete;
    CTipFile& operator=(const CTipFile&) = delete;
    ~CTipFile() { Close(); }

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return file != nullptr; }
    bool Seek(long offset);
    long Offset() const;
    // The file's modification time as calendar-time text, trailing white
    // space removed; empty when unknown.
    std::string ModificationTime() const;
    // The next tip line from here, without its line end.
    Next NextTip(std::string& tip);

private:
    std::FILE* file = nullptr;
    std::string path;
};

// The dialog's state, kept in the settings section "Tip": StartUp (0 shows
// the tips at start-up), FilePos (where the next search begins) and
// TimeStamp (the file's time when FilePos was valid; a changed file starts
// from its beginning).
class CTipOfTheDay {
public:
    CTipOfTheDay(platform::Settings& settings, const std::string& path);
    // Writes where the next dialog begins, also when none was shown.
    ~CTipOfTheDay();

    bool ShowAtStartup() const { return showAtStartup; }
    bool HasFile() const { return tips.IsOpen(); }
    // Whether Next Tip can find anything.
    bool HasTips() const { return hasTips; }
    const std::string& Tip() const { return tip; }
    // Set when the file could not be read where it had to be.
    bool Trouble() const { return trouble; }
    void NextTip();
    // Close: the check box's state is stored.
    void StoreShowAtStartup(bool show);

private:
    platform::Settings& settings;
    CTipFile tips;
    bool showAtStartup = true;
    bool hasTips = false;
    bool trouble = false;
    std::string tip;
};
