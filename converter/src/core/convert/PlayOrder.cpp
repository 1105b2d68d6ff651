/*
 * Feeds patterns to the reader. Outside the converting pass (pass 1, not counting) it reads each
 * file pattern once, in file order. Inside it, it resets play state and follows the order list
 * using the jump and break that each pattern's rows leave in c.playJump and c.playBreakTo. A
 * pattern's first playing is converted in place; later playings go to replay_pattern. The played
 * entries then replace c.orders and c.songLength.
 */
#include "core/convert/PlayOrder.h"

#include "core/convert/PlayingCopies.h"
#include "core/convert/RowTiming.h"

#include <vector>

namespace m2quom {

void for_each_pattern_as_played(Conversion& c, int filePatterns, const std::function<void(int)>& read) {
    if (c.pass != 1 || c.counting) {
        for (int p = 0; p < filePatterns; ++p)
            read(p);
        return;
    }
    begin_play(c);
    for (ConvMachine& m : c.machines) {
        // Copies and per-entry plays are rebuilt on every walk, since replay_pattern fills them by
        // played-entry index.
        m.copies.clear();
        m.entryPlays.clear();
    }
    std::vector<bool> done(static_cast<std::size_t>(std::max(filePatterns, 0)), false);
    std::vector<bool> seen(static_cast<std::size_t>(kOrderEntries), false);
    std::array<ConvOrder, kOrderEntries> played{};
    int count = 0;
    int startRow = 0;
    // seen ends the song at the first entry reached twice, so a backward jump stops it rather than
    // looping. Because each step marks a fresh entry below kOrderEntries, count stays inside
    // played.
    for (int e = 0; e >= 0 && e < c.songLength && e < kOrderEntries && !seen[static_cast<std::size_t>(e)];) {
        seen[static_cast<std::size_t>(e)] = true;
        // An entry naming a pattern the file does not hold plays nothing
        // and takes no time: players pass over it.
        if (c.orders[static_cast<std::size_t>(e)].pattern >= filePatterns) {
            ++e;
            continue;
        }
        ConvOrder& entry = played[static_cast<std::size_t>(count)];
        // rows stays -1 for a pattern that is not converted; the writer then falls back to the
        // pattern's own row count.
        entry = ConvOrder{c.orders[static_cast<std::size_t>(e)].pattern, 0, -1};
        const int p = entry.pattern;
        int next = e + 1;
        // A pattern that is not converted plays no rows and has none to start in.
        if (p >= 0 && p < filePatterns && p < c.patternCount) {
            ConvPattern& pattern = c.patterns[static_cast<std::size_t>(p)];
            // Past the pattern's last row, players start it at its first.
            entry.startRow = startRow < pattern.rows ? startRow : 0;
            // Only the first break start row met for a pattern becomes its break copy's start. For
            // example, entry at row 16 of a 64-row pattern gives startRow 16. A different later
            // start row is handled as a replay copy.
            if (entry.startRow > 0 && pattern.startRow == 0) {
                pattern.startRow = entry.startRow;
                ++c.breakPatterns;
            }
            if (!done[static_cast<std::size_t>(p)]) {
                done[static_cast<std::size_t>(p)] = true;
                begin_pattern(c, p, entry.startRow);
                read(p);
                end_pattern(c);
            } else {
                replay_pattern(c, count, p, entry.startRow, read);
            }
            entry.rows = played_rows(c, p, entry.startRow);
            // Both values were set by the rows just read; -1 means none, so next stays e + 1 and
            // the following entry starts at row 0.
            if (c.playJump >= 0)
                next = c.playJump;
            startRow = std::max(c.playBreakTo, 0);
        } else {
            startRow = 0;
        }
        ++count;
        e = next;
    }
    for (int p = 0; p < filePatterns; ++p)
        if (!done[static_cast<std::size_t>(p)]) {
            // A start row past any pattern's last row leaves every row unplayed, so reading it
            // does not change the running module state.
            begin_pattern(c, p, kMaxPatternRows + 1);
            read(p);
            end_pattern(c);
        }
    c.orders = played;
    c.songLength = count;
}

} // namespace m2quom
