/*
 * Checks how the output file's extension follows the wave mode, and how the wave mode is read from
 * and written into ConverterOptions.
 */
#include "core/RunSettings.h"

#include <gtest/gtest.h>

using namespace m2quom;

// Only a change into or out of mode 1 touches the name. Mode 1 takes .qsn and any other mode takes
// .qsx, matched on the final extension without regard to case, and a name with neither gets the
// new extension appended. outputNameForMode swaps an existing extension but appends none.
TEST(RunSettings, OutputExtensionFollowsTheWaveMode) {
    struct Case {
        const char* name;
        int before, after;
        const char* result;
    } cases[] = {
        {"song.qsn", 1, 0, "song.qsx"},  // "make QSN" to "no Waves"
        {"song.qsx", 2, 1, "song.qsn"},
        {"song", 2, 1, "song.qsn"},      // appended when missing
        {"song", 1, -3, "song.qsx"},
        {"a.QSX", 2, 1, "a.qsn"},        // the final extension, case ignored
        {"x.qsx.bak", 2, 1, "x.qsx.bak.qsn"},
        {"song.qsx", 2, 0, "song.qsx"},  // 1 is not involved: unchanged
        {"song.qsn", 1, 1, "song.qsn"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outputNameForModeChange(c.name, c.before, c.after), c.result) << c.name;

    EXPECT_EQ(outputNameForMode("m2quom.qsx", 1), "m2quom.qsn");
    EXPECT_EQ(outputNameForMode("m2quom.qsn", 2), "m2quom.qsx");
    EXPECT_EQ(outputNameForMode("m2quom", 1), "m2quom");
}

// The defaults read as mode 2. A set dopfun reads as its negative, -3 here, whatever dowave holds.
// Applying -6 sets dopfun to 6 and dowave to 0, while applying 1 clears dopfun.
TEST(RunSettings, WaveModeAndAlternateGenerator) {
    ConverterOptions options;
    EXPECT_EQ(waveModeFromOptions(options), 2);
    options.dopfun = 3;
    options.dowave = 2;
    EXPECT_EQ(waveModeFromOptions(options), -3);
    applyWaveMode(options, 1);
    EXPECT_EQ(options.dopfun, 0);
    EXPECT_EQ(options.dowave, 1);
    applyWaveMode(options, -6);
    EXPECT_EQ(options.dopfun, 6);
    EXPECT_EQ(options.dowave, 0);
}
