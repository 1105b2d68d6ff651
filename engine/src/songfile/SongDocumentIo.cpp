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

// Layers of a load that stopped early may still wait for their samples; no
// player may meet a layer without its buffer, so they become silence.
void SilenceMissingSamples(CWaveTable& table)
{
    for (int slot = 0; slot < CWaveTable::SlotCount; ++slot) {
        CWave* wave = table.Wave(slot);
        if (wave == nullptr || !wave->HasMissingSamples())
            continue;
        for (int l = 0; l < wave->LayerCount(); ++l) {
            const CHostWaveLayer* layer = wave->Layer(l);
            if (layer->MissingSamples() && !wave->ResizeLayer(l, layer->sampleCount))
                wave->ReplaceSamples(l, nullptr, 0);
        }
    }
}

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
    const CSectionContext context{song, ui};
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
    // A section that failed is left incomplete, and Close then keeps the old
    // file. A section that refused the song has told why; a write that
    // failed (a full disk, a file-size limit) has not.
    const bool written = SaveSongSections(song, file, ui, withWaves);
    const bool writeFailed = file.Failed();
    if (!file.Close()) {
        if (written || writeFailed)
            ui.ShowMessage(file.Message());
        return false;
    }
    song.SetModifiedFlag();
    return written;
}
