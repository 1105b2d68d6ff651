/*
 * Checks two song file name helpers against tables of paths: IsSongWithoutWaves, and
 * CompleteSongFileName, which adds .qsn or .qsx by the chosen filter. Each failing case prints its
 * path.
 */
#include "song/SongFileName.h"

#include <gtest/gtest.h>

namespace {

// Only a last extension qsn, in any letter case, counts. A qsn earlier in the name, in a folder,
// as the whole name, or before a closing slash does not.
TEST(SongFileName, WavesAreLeftOutOnlyForAQsnExtension)
{
    struct Case {
        const char* path;
        bool withoutWaves;
    } cases[] = {
        {"x.qsn", true},          {"x.QSN", true},          {"/songs/x.QsN", true}, {"x.qsn.bak", false},
        {"x.qsx", false},         {"/a/x.qsn.d/song", false}, {"qsn", false},       {"/a.qsn/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSongWithoutWaves(c.path), c.withoutWaves) << c.path;
}

// With no extension the filter picks the suffix; "song" becomes "song.qsn" or "song.qsx".
TEST(SongFileName, TheChosenFilterGivesTheMissingExtension)
{
    struct Case {
        const char* path;
        int filter;
        const char* result;
    } cases[] = {
        {"song", SongFileFilterWithoutWaves, "song.qsn"},
        {"song", SongFileFilterWithWaves, "song.qsx"},
        {"song.qsx", SongFileFilterWithoutWaves, "song.qsx"},
        {"SONG.QSX", SongFileFilterWithWaves, "SONG.QSX.qsx"},
        {"my.qsn.old", SongFileFilterWithWaves, "my.qsn.old"},
        // Only the file name counts, not its folders.
        {"/a/x.qsn.d/song", SongFileFilterWithWaves, "/a/x.qsn.d/song.qsx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompleteSongFileName(c.path, c.filter), c.result) << c.path;
}

}  // namespace
