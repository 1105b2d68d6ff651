// Loading and saving the one song through the song file code, with its
// messages, wait cursor and progress texts shown by the editor.
#pragma once

#include <functional>
#include <string>

class CSong;

struct SongFileView {
    std::function<void(const std::string& text)> message;
    std::function<void(const std::string& text)> progress;
};

bool LoadSongFile(CSong& song, const std::string& path, const SongFileView& view);
bool SaveSongFile(CSong& song, const std::string& path, const SongFileView& view);
