#include "core/convert/PlayingCopies.h"

#include "core/convert/PatternRows.h"
#include "core/convert/RowTiming.h"

#include <algorithm>
#include <utility>

namespace m2quom {

namespace {

// The rows, global rows and used flags of one pattern on every machine,
// held aside while the pattern is converted again.
struct FirstPlaying {
    std::vector<std::vector<std::uint8_t>> tracks, globals;
    std::vector<std::uint8_t> used;
};

FirstPlaying takeAside(Conversion& c, std::size_t p) {
    FirstPlaying first;
    for (ConvMachine& m : c.machines) {
        first.tracks.push_back(std::exchange(m.trackData[p], {}));
        first.globals.push_back(std::exchange(m.globalData[p], {}));
        first.used.push_back(std::exchange(m.used[p], std::uint8_t{0}));
    }
    return first;
}

void putBack(Conversion& c, std::size_t p, FirstPlaying& first) {
    for (std::size_t k = 0; k < c.machines.size(); ++k) {
        ConvMachine& m = c.machines[k];
        m.trackData[p] = std::move(first.tracks[k]);
        m.globalData[p] = std::move(first.globals[k]);
        m.used[p] = first.used[k];
    }
}

// The pattern is read again with the log quiet: it has logged all of it
// the first time. The log's state comes back however the reading ends, so
// that a fatal error or a cancel inside it still shows its lines.
class QuietReplay {
public:
    explicit QuietReplay(Conversion& c) : c_(c), quiet_(c.ctx.log.quiet), force_(c.ctx.log.force) {
        ++c_.ctx.log.quiet;
        c_.replaying = true;
    }
    ~QuietReplay() {
        c_.replaying = false;
        c_.ctx.log.quiet = quiet_;
        c_.ctx.log.force = force_;
    }
    QuietReplay(const QuietReplay&) = delete;
    QuietReplay& operator=(const QuietReplay&) = delete;

private:
    Conversion& c_;
    int quiet_, force_;
};

// The copy of machine k that holds these rows, made when none does.
int copyOf(Conversion& c, ConvMachine& m, int p, int startRow, int rows, std::vector<std::uint8_t>& bytes) {
    for (std::size_t j = 0; j < m.copies.size(); ++j) {
        const PatternCopy& copy = m.copies[j];
        if (copy.pattern == p && copy.startRow == startRow && copy.rows == rows && copy.bytes == bytes)
            return static_cast<int>(j);
    }
    c.ctx.memory.take(bytes.size(), c.ctx.log,
                      [&] { m.copies.push_back(PatternCopy{p, startRow, rows, std::move(bytes)}); });
    return static_cast<int>(m.copies.size() - 1);
}

} // namespace

int played_rows(const Conversion& c, int p, int startRow) {
    const int rows = c.patterns[static_cast<std::size_t>(p)].rows;
    return (c.playCut >= startRow ? c.playCut + 1 : rows) - startRow;
}

void replay_pattern(Conversion& c, int entry, int p, int startRow, const std::function<void(int)>& read) {
    const std::size_t at = static_cast<std::size_t>(p);
    FirstPlaying first = takeAside(c, at);
    {
        QuietReplay quiet(c);
        begin_pattern(c, p, startRow);
        read(p);
        end_pattern(c);
    }

    const int rows = played_rows(c, p, startRow);
    std::vector<std::vector<std::uint8_t>> again;
    std::vector<std::uint8_t> usedAgain;
    for (std::size_t k = 0; k < c.machines.size(); ++k) {
        again.push_back(pattern_rows(c, static_cast<int>(k), p, startRow, rows));
        usedAgain.push_back(c.machines[k].used[at]);
    }
    putBack(c, at, first);

    // The rows the pattern itself gives an entry start at its first row or
    // at its break copy's.
    const bool patternStartsThere = startRow == 0 || startRow == c.patterns[at].startRow;
    for (std::size_t k = 0; k < c.machines.size(); ++k) {
        ConvMachine& m = c.machines[k];
        int plays = kPlayNothing;
        if (patternStartsThere && again[k] == pattern_rows(c, static_cast<int>(k), p, startRow, rows))
            plays = m.used[at] ? kPlayPattern : kPlayNothing;
        else if (usedAgain[k])
            plays = copyOf(c, m, p, startRow, rows, again[k]);
        if (m.entryPlays.size() <= static_cast<std::size_t>(entry))
            m.entryPlays.resize(static_cast<std::size_t>(entry) + 1, kPlayPattern);
        m.entryPlays[static_cast<std::size_t>(entry)] = plays;
    }
}

} // namespace m2quom
