// Input columns follow the destination's connections: a seeded random run of
// connects, disconnects, reconnects, cell writes, length changes, new and
// copied patterns is checked after every step against a simple model.
#include "pattern/Pattern.h"
#include "support/SongTestMachines.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

using songtest::TestSong;

// For each pattern, the cells every source ever connected has in it.
using PatternModel = std::map<CHostMachine*, std::vector<uint32_t>>;

// Expected contents: for each pattern, the cells of every source ever connected to the effect,
// plus the pattern's row count.
struct Model {
    std::map<CPattern*, PatternModel> patterns;
    std::map<CPattern*, int> rows;
};

// Checks each pattern of the destination. There must be one attached column per input, in input
// order, holding the modelled cells. Each detached column must belong to a source no longer
// connected and keep its cells at the pattern's length.
void ExpectMatches(CHostMachine* destination, const Model& model)
{
    ASSERT_EQ(destination->patterns.size(), model.patterns.size());
    for (const auto& [name, pattern] : destination->patterns) {
        SCOPED_TRACE("pattern " + name);
        ASSERT_EQ(pattern->GetRowCount(), model.rows.at(pattern));
        const auto& columns = pattern->InputColumns();
        ASSERT_EQ(static_cast<int>(columns.size()), destination->GetInputCount());
        ASSERT_EQ(pattern->GetColumnCount(ParameterGroupInput), destination->GetInputCount());
        int i = 0;
        for (auto it = destination->FirstInput(); it != destination->InputsEnd(); ++it, ++i) {
            const CInputColumn& column = *columns[static_cast<size_t>(i)];
            // Columns stand in the order of the machine's inputs.
            ASSERT_EQ(column.connection, *it);
            ASSERT_FALSE(column.detached);
            ASSERT_EQ(column.cells, model.patterns.at(pattern).at((*it)->source));
        }
        for (const auto& column : pattern->DetachedColumns()) {
            ASSERT_TRUE(column->detached);
            ASSERT_EQ(column->connection, nullptr);
            ASSERT_FALSE(destination->HasInputFrom(column->source));
            ASSERT_EQ(static_cast<int>(column->cells.size()), pattern->GetRowCount());
            ASSERT_EQ(column->cells, model.patterns.at(pattern).at(column->source));
        }
    }
}

TEST(PatternColumns, FollowRandomConnectsDisconnectsAndReconnects)
{
    for (unsigned seed : {1u, 7u, 1234u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TestSong t;
        CHostMachine* effect = t.Effect("fx");
        std::vector<CHostMachine*> sources;
        for (int i = 0; i < 5; ++i)
            sources.push_back(t.Probe("s" + std::to_string(i)));
        Model model;
        auto addPattern = [&](CPattern* pattern, PatternModel cells, int rows) {
            ASSERT_NE(pattern, nullptr);
            model.patterns[pattern] = std::move(cells);
            model.rows[pattern] = rows;
        };
        // Empty cells only for the sources connected now. A pattern created later holds nothing
        // for sources disconnected before it.
        auto freshFor = [&](int rows) {
            PatternModel cells;
            for (auto it = effect->FirstInput(); it != effect->InputsEnd(); ++it)
                cells[(*it)->source].assign(static_cast<size_t>(rows), InputCellEmpty);
            return cells;
        };
        addPattern(effect->NewPattern("p0", 4), freshFor(4), 4);
        addPattern(effect->NewPattern("p1", 6), freshFor(6), 6);

        std::mt19937 random(seed);
        // Returns 0 to n-1. model.patterns is never empty, since two patterns exist from the start
        // and none is removed.
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        int named = 2;
        for (int step = 0; step < 400; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            CHostMachine* source = sources[static_cast<size_t>(pick(5))];
            auto somePattern = [&] {
                auto it = model.patterns.begin();
                std::advance(it, pick(static_cast<int>(model.patterns.size())));
                return it->first;
            };
            switch (pick(6)) {
            case 0:
            case 1:  // connect or disconnect one source
                if (effect->HasInputFrom(source)) {
                    ASSERT_TRUE(DisconnectMachines(source, effect));
                } else {
                    ASSERT_TRUE(ConnectMachines(source, effect, ConnectionPanCentre));
                    // A source new to a pattern gets empty cells; one that was
                    // there before gets its old cells back.
                    for (auto& [pattern, cells] : model.patterns) {
                        // A source already in the model keeps its cells, because its detached
                        // column is expected to come back.
                        if (cells.count(source) == 0)
                            cells[source].assign(static_cast<size_t>(model.rows[pattern]), InputCellEmpty);
                    }
                }
                break;
            case 2: {  // a cell written in place
                CPattern* pattern = somePattern();
                int columns = pattern->GetColumnCount(ParameterGroupInput);
                // Guards pick(0), which would take a remainder by zero.
                if (columns == 0 || pattern->GetRowCount() == 0)
                    break;
                int column = pick(columns);
                int row = pick(pattern->GetRowCount());
                uint32_t value = static_cast<uint32_t>(random());
                // The four raw bytes are written in place. The model then finds the cell's source
                // through the column's connection.
                std::memcpy(pattern->GetValuePtr(row, ParameterGroupInput, column, 0), &value, 4);
                CHostMachine* owner = pattern->InputColumns()[static_cast<size_t>(column)]->connection->source;
                model.patterns[pattern][owner][static_cast<size_t>(row)] = value;
                break;
            }
            case 3: {  // a length change reaches detached columns too
                CPattern* pattern = somePattern();
                // Row counts run from 0 to 9, so an empty pattern is allowed.
                int rows = pick(10);
                ASSERT_TRUE(pattern->SetLength(rows));
                model.rows[pattern] = rows;
                // Every source's cells are resized, detached ones included, and padded with
                // InputCellEmpty.
                for (auto& [owner, cells] : model.patterns[pattern])
                    cells.resize(static_cast<size_t>(rows), InputCellEmpty);
                break;
            }
            case 4: {  // a new pattern takes the first pattern's column order
                int rows = 1 + pick(5);
                // named starts at 2 because p0 and p1 already exist.
                addPattern(effect->NewPattern("p" + std::to_string(named++), rows), freshFor(rows), rows);
                break;
            }
            default: {  // a copy keeps detached columns with their cells
                CPattern* original = somePattern();
                CPattern* copy = effect->NewPatternCopy("p" + std::to_string(named++), *original);
                // The copy's expected cells are the original's, including those of disconnected
                // sources.
                addPattern(copy, model.patterns[original], model.rows[original]);
                break;
            }
            }
            ExpectMatches(effect, model);
            // A failed ASSERT inside ExpectMatches only returns from that function, so the run is
            // stopped here.
            if (HasFatalFailure())
                return;
        }
    }
}

}  // namespace
