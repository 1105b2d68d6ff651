#include "core/convert/PlayOrder.h"

#include "core/convert/RowTiming.h"

#include <vector>

namespace m2quom {

namespace {

int jumpOf(const Conversion& c, int e) {
    const int p = c.orders[static_cast<std::size_t>(e)].pattern;
    if (p < 0 || p >= c.patternCount)
        return -1;
    return c.patterns[static_cast<std::size_t>(p)].jumpTo;
}

} // namespace

int next_order_entry(const Conversion& c, int e) {
    const int jump = jumpOf(c, e);
    return jump >= 0 ? jump : e + 1;
}

void for_each_pattern_as_played(Conversion& c, int filePatterns, const std::function<void(int)>& read) {
    if (c.pass != 1 || c.counting) {
        for (int p = 0; p < filePatterns; ++p)
            read(p);
        return;
    }
    begin_play(c);
    std::vector<bool> done(static_cast<std::size_t>(std::max(filePatterns, 0)), false);
    std::vector<bool> seen(static_cast<std::size_t>(kOrderEntries), false);
    for (int e = 0; e >= 0 && e < c.songLength && e < kOrderEntries && !seen[static_cast<std::size_t>(e)];
         e = next_order_entry(c, e)) {
        seen[static_cast<std::size_t>(e)] = true;
        const int p = c.orders[static_cast<std::size_t>(e)].pattern;
        if (p < 0 || p >= filePatterns || done[static_cast<std::size_t>(p)])
            continue;
        done[static_cast<std::size_t>(p)] = true;
        begin_pattern(c, p, c.orders[static_cast<std::size_t>(e)].startRow);
        read(p);
        end_pattern(c);
    }
    for (int p = 0; p < filePatterns; ++p)
        if (!done[static_cast<std::size_t>(p)]) {
            begin_pattern(c, p, kMaxPatternRows + 1);
            read(p);
            end_pattern(c);
        }
}

void follow_position_jumps(Conversion& c) {
    bool jumps = false;
    for (int p = 0; p < c.patternCount; ++p)
        jumps = jumps || c.patterns[static_cast<std::size_t>(p)].jumpTo >= 0;
    if (!jumps)
        return;
    std::array<ConvOrder, kOrderEntries> played{};
    std::vector<bool> seen(static_cast<std::size_t>(kOrderEntries), false);
    int count = 0;
    for (int e = 0; e >= 0 && e < c.songLength && e < kOrderEntries && !seen[static_cast<std::size_t>(e)];
         e = next_order_entry(c, e)) {
        seen[static_cast<std::size_t>(e)] = true;
        played[static_cast<std::size_t>(count++)] = c.orders[static_cast<std::size_t>(e)];
    }
    c.orders = played;
    c.songLength = count;
}

} // namespace m2quom
