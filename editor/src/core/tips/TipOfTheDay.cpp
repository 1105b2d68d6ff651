/*
 * Serves one tip line per request from a text file, and the next run carries on where the last
 * dialog stopped. CTipFile wraps the C file with seeking, the current offset and the modification
 * time. CTipOfTheDay reads the stored offset and time stamp in its constructor, seeks there and
 * takes the first tip at once. Its destructor writes the offset back, so the next run begins after
 * the last tip read.
 */
#include "core/tips/TipOfTheDay.h"

#include <platform/Settings.h>

#include <algorithm>
#include <cctype>
#include <ctime>

#include <sys/stat.h>

namespace {

constexpr const char* Section = "Tip";
constexpr int LineCharacters = 999;

bool IsTipLine(const char* line)
{
    const char first = line[0];
    return first != '\0' && first != ' ' && first != '\t' && first != '\n' && first != '\r' && first != ';';
}

void StripLineEnd(std::string& line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
}

}  // namespace

bool CTipFile::Open(const std::string& filePath)
{
    Close();
    file = std::fopen(filePath.c_str(), "r");
    if (file)
        path = filePath;
    return file != nullptr;
}

void CTipFile::Close()
{
    if (file)
        std::fclose(file);
    file = nullptr;
}

bool CTipFile::Seek(long offset) { return file && std::fseek(file, offset, SEEK_SET) == 0; }

long CTipFile::Offset() const { return file ? std::ftell(file) : -1; }

std::string CTipFile::ModificationTime() const
{
    struct stat info {};
    if (!file || stat(path.c_str(), &info) != 0)
        return {};
    char text[64] = {};
    const std::time_t when = info.st_mtime;
    if (!ctime_r(&when, text))
        return {};
    std::string stamp = text;
    while (!stamp.empty() && std::isspace(static_cast<unsigned char>(stamp.back())))
        stamp.pop_back();
    return stamp;
}

CTipFile::Next CTipFile::NextTip(std::string& tip)
{
    if (!file)
        return Next::Trouble;
    // One byte more than LineCharacters because fgets keeps room for the terminating zero, so a
    // line of up to 999 characters arrives in one piece.
    char line[LineCharacters + 1];
    // From here to the end, then once more from the start: every line of
    // the file has been looked at when the second end comes.
    bool wrapped = false;
    for (;;) {
        if (!std::fgets(line, sizeof line, file)) {
            if (wrapped || std::ferror(file))
                return std::ferror(file) ? Next::Trouble : Next::NoTip;
            wrapped = true;
            if (std::fseek(file, 0, SEEK_SET) != 0)
                return Next::Trouble;
            continue;
        }
        if (IsTipLine(line)) {
            tip = line;
            StripLineEnd(tip);
            return Next::Tip;
        }
    }
}

CTipOfTheDay::CTipOfTheDay(platform::Settings& store, const std::string& path) : settings(store)
{
    // A stored 0 means show at start-up; StoreShowAtStartup writes 1 for off.
    showAtStartup = settings.GetInt(Section, "StartUp", 0) == 0;
    // A stored place before the start counts as the start.
    const long position = std::max(settings.GetInt(Section, "FilePos", 0), 0);
    if (!tips.Open(path)) {
        tip = tipmsg::NoFile;
        return;
    }
    const std::string stamp = tips.ModificationTime();
    long start = position;
    // A different modification text means the file was edited or replaced, so the stored offset
    // may fall in the middle of a line; the search restarts at 0 and the new stamp is stored.
    if (stamp != settings.GetString(Section, "TimeStamp")) {
        start = 0;
        settings.WriteString(Section, "TimeStamp", stamp);
    }
    if (!tips.Seek(start)) {
        trouble = true;
        tip = tipmsg::Trouble;
        return;
    }
    hasTips = true;
    NextTip();
}

CTipOfTheDay::~CTipOfTheDay()
{
    // The offset is just past the last line read, so the next dialog opens on the tip after the
    // one shown; a -1 from ftell is clamped to 0 by the constructor.
    if (tips.IsOpen())
        settings.WriteInt(Section, "FilePos", static_cast<int>(tips.Offset()));
}

void CTipOfTheDay::NextTip()
{
    if (!hasTips)
        return;
    switch (tips.NextTip(tip)) {
    case CTipFile::Next::Tip:
        return;
    case CTipFile::Next::NoTip:
        // After a whole round without a tip line, hasTips stays false and later calls return at
        // once.
        hasTips = false;
        tip = tipmsg::NoTips;
        return;
    case CTipFile::Next::Trouble:
        hasTips = false;
        trouble = true;
        tip = tipmsg::Trouble;
        return;
    }
}

void CTipOfTheDay::StoreShowAtStartup(bool show)
{
    showAtStartup = show;
    settings.WriteInt(Section, "StartUp", show ? 0 : 1);
}
