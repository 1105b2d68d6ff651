// Opening and saving the song document as a song file.
//
// Opening first opens the file and checks its container (the magic, the
// section count and a directory whose sections lie inside the file): a
// file that cannot be read or is no song file leaves the song untouched.
// Reading it then starts from a fresh song: the song is cleared to its
// master alone (NewSong, which also holds the player silent), so nothing
// of the song it replaces stays mixed with what the file holds. A load that
// fails part-way keeps what was read up to the failure, which is a whole
// song of its own (every machine, pattern and track read so far is
// complete) and can be saved again.
//
// Saving writes the whole file beside the old one and puts it in place only
// when every section was written and synced: a failed save leaves the file
// that was there before.
#pragma once

#include "song/SectionFile.h"
#include "songfile/SongFileUi.h"

#include <string>

class CSong;

inline constexpr const char* LoadingMachinesText = "Loading Machines...";
inline constexpr const char* LoadingWavesText = "Loading Waves...";
inline constexpr const char* LoadingPatternsText = "Loading Patterns...";
inline constexpr const char* LoadingSequenceText = "Loading Sequence...";

// Reads the song file at path into the song, then reloads the samples of
// waves the file does not hold from their wave files. False when the file
// could not be read; the message has been shown.
bool OpenSongDocument(CSong& song, const std::string& path, CSongFileUi& ui);
// The two steps of OpenSongDocument. OpenSongFile touches no song; false
// when the file does not open or its container is not sound, with the
// message ("Can't open '<path>'" or "Invalid file") shown. ReadSongDocument
// clears the song and reads the file that OpenSongFile opened from path.
bool OpenSongFile(CSectionFile& file, const std::string& path, CSongFileUi& ui);
bool ReadSongDocument(CSong& song, CSectionFile& file, const std::string& path, CSongFileUi& ui);
// Writes the song to path; a name ending in ".qsn" (any letter case) makes
// a song without its wave samples. False when nothing was saved.
bool SaveSongDocument(CSong& song, const std::string& path, CSongFileUi& ui);

// The sections alone, in their order, over a file already open.
bool LoadSongSections(CSong& song, CSectionFile& file, CSongFileUi& ui);
bool SaveSongSections(CSong& song, CSectionFile& file, CSongFileUi& ui, bool withWaves);

// The file name without folder and extension.
std::string SongTitleOf(const std::string& path);
