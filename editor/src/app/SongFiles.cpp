#include "app/SongFiles.h"

#include <songfile/SongDocumentIo.h>

#include <QApplication>
#include <QCursor>

namespace {

class CEditorSongFileUi final : public CSongFileUi {
public:
    explicit CEditorSongFileUi(const SongFileView& view) : view(view) {}
    ~CEditorSongFileUi() override { SetWaitCursor(false); }

    void ShowMessage(const std::string& text) override
    {
        if (view.message)
            view.message(text);
    }
    void SetWaitCursor(bool on) override
    {
        if (on == waiting)
            return;
        waiting = on;
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    void OpenProgress(const std::string& caption) override { SetProgressText(caption); }
    void SetProgressText(const std::string& text) override
    {
        if (view.progress)
            view.progress(text);
    }
    void CloseProgress() override { SetProgressText({}); }

private:
    const SongFileView& view;
    bool waiting = false;
};

}  // namespace

bool LoadSongFile(CSong& song, const std::string& path, const SongFileView& view)
{
    CEditorSongFileUi ui(view);
    return OpenSongDocument(song, path, ui);
}

bool SaveSongFile(CSong& song, const std::string& path, const SongFileView& view)
{
    CEditorSongFileUi ui(view);
    return SaveSongDocument(song, path, ui);
}
