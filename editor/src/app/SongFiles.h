// What loading and saving a song shows in the studio: its messages, the
// wait cursor and the progress texts.
#pragma once

#include <songfile/SongFileUi.h>

#include <functional>
#include <string>

struct SongFileView {
    std::function<void(const std::string& text)> message;
    // The progress window while a song opens: made with its caption, then
    // its texts, then gone.
    std::function<void(const std::string& caption)> openProgress;
    std::function<void(const std::string& text)> progress;
    // A moved wave's file by its name in the wave directories, or empty.
    std::function<std::string(const std::string& fileName)> findWave;
    std::function<void()> closeProgress;
};

class CEditorSongFileUi final : public CSongFileUi {
public:
    explicit CEditorSongFileUi(SongFileView view) : view(std::move(view)) {}
    ~CEditorSongFileUi() override { SetWaitCursor(false); }

    void ShowMessage(const std::string& text) override;
    std::string FindWaveFile(const std::string& fileName) override;
    void SetWaitCursor(bool on) override;
    void OpenProgress(const std::string& caption) override;
    void SetProgressText(const std::string& text) override;
    void CloseProgress() override;

private:
    SongFileView view;
    bool waiting = false;
};
