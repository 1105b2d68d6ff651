#include "songfile/SongDocumentIo.h"

#include "song/Song.h"
#include "song/SongFileName.h"
#include "songfile/SongSections.h"
#include "wavefile/ReloadMissingWaves.h"

namespace {

using namespace songfile;

// Keeps the wait cursor and the progress window up for the scope.
class CBusyScope {
public:
    explicit CBusyScope(CSongFileUi& ui) : m_ui(ui) { m_ui.SetWaitCursor(true); }
    ~CBusyScope()
    {
        if (m_progress)
            m_ui.CloseProgress();
        m_ui.SetWaitCursor(false);
    }
    void OpenProgress(const std::string& caption)
    {
        m_ui.OpenProgress(caption);
        m_progress = true;
    }

private:
    CSongFileUi& m_ui;
    bool m_progress = false;
};

}  // namespace

std::string SongTitleOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

bool LoadSongSections(CSong& song, CSectionFile& file, CSongFileUi& ui)
{
    CSongLoad load;
    const CSectionContext context{song, ui, &load};
    ui.SetProgressText(LoadingMachinesText);
    if (!LoadMachines(context, file))
        return false;
    ui.SetProgressText(LoadingWavesText);
    if (!LoadWaveHeaders(context, file))
        return false;
    ui.SetProgressText(LoadingPatternsText);
    if (!LoadPatterns(context, file))
        return false;
    ui.SetProgressText(LoadingSequenceText);
    if (!LoadSequences(context, file))
        return false;
    return LoadInfo(context, file) && LoadWaveData(context, file);
}

bool SaveSongSections(CSong& song, CSectionFile& file, CSongFileUi& ui, bool withWaves)
{
    const CSectionContext context{song, ui};
    // What a load would refuse is refused before anything is written.
    if (!SequenceFitsASongFile(context))
        return false;
    return SaveMachines(context, file) && SaveWaveHeaders(context, file) && SavePatterns(context, file) &&
           SaveSequences(context, file) && SaveInfo(context, file) && (!withWaves || SaveWaveData(context, file));
}

bool OpenSongDocument(CSong& song, const std::string& path, CSongFileUi& ui)
{
    CSectionFile file;
    return OpenSongFile(file, path, ui) && ReadSongDocument(song, file, path, ui);
}

bool OpenSongFile(CSectionFile& file, const std::string& path, CSongFileUi& ui)
{
    // Opening checks the header and the directory against the file.
    if (file.Open(path.c_str(), false))
        return true;
    ui.ShowMessage(file.Message());
    return false;
}

bool ReadSongDocument(CSong& song, CSectionFile& file, const std::string& path, CSongFileUi& ui)
{
    CBusyScope busy(ui);
    // A fresh song first: the player is held silent and the old song is gone.
    if (!song.NewSong())
        return false;
    const std::string title = SongTitleOf(path);
    ui.SetTitle(title);
    busy.OpenProgress("Opening " + title);
    if (!LoadSongSections(song, file, ui)) {
        // Layers of a load that stopped early may still wait for their
        // samples; no player may meet a layer without its buffer.
        SilenceMissingSamples(song.GetWaveTable());
        return false;
    }
    file.Close();
    ReloadMissingWaves(song.GetWaveTable(), ui, ui);
    song.SetModifiedFlag();
    return true;
}

bool SaveSongDocument(CSong& song, const std::string& path, CSongFileUi& ui)
{
    CBusyScope busy(ui);
    const bool withWaves = !IsSongWithoutWaves(path);
    CSectionFile file;
    if (!file.Open(path.c_str(), true)) {
        ui.ShowMessage(file.Message());
        return false;
    }
    // A save that stopped is never put in place, also when it stopped
    // between two sections: the file goes away unclosed and the old one
    // stays. A section that refused the song has told why; a write that
    // failed (a full disk, a file-size limit) has not.
    if (!SaveSongSections(song, file, ui, withWaves)) {
        if (file.Failed())
            ui.ShowMessage(file.Message());
        return false;
    }
    if (!file.Close()) {
        ui.ShowMessage(file.Message());
        return false;
    }
    if (!file.Notice().empty())
        ui.ShowMessage(file.Notice());
    song.SetModifiedFlag();
    return true;
}
