// The command layer: the active view is asked first, then the other
// targets in order; nobody deciding disables an item.
#include "core/commands/CommandRouter.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// A target that claims only the ids in takes. Returning false lets the router ask the next target.
// OnCommand records each id it runs, and UpdateCommand marks the item checked.
struct Target : ICommandTarget {
    std::set<int> takes;
    std::vector<int> ran;
    bool OnCommand(int id) override
    {
        if (!takes.count(id))
            return false;
        ran.push_back(id);
        return true;
    }
    bool UpdateCommand(int id, CommandState& state) override
    {
        if (!takes.count(id))
            return false;
        state.checked = true;
        return true;
    }
};

// The active view is asked first, then the targets in the order they were added. Id 1 goes to the
// view, not to the frame. Id 2 falls through to the frame and id 3 to the app. Nobody claims id 4,
// so Execute returns false and Update leaves the item disabled.
TEST(CommandRouter, TheActiveViewComesFirstThenTheTargetsInOrder)
{
    CCommandRouter router;
    Target view, frame, app;
    view.takes = {1};
    frame.takes = {1, 2};
    app.takes = {2, 3};
    router.AddTarget(&frame);
    router.AddTarget(&app);
    router.SetActiveView(&view);
    EXPECT_TRUE(router.Execute(1));
    EXPECT_TRUE(router.Execute(2));
    EXPECT_TRUE(router.Execute(3));
    EXPECT_FALSE(router.Execute(4));
    EXPECT_EQ(view.ran, std::vector<int>{1});
    EXPECT_EQ(frame.ran, std::vector<int>{2});
    EXPECT_EQ(app.ran, std::vector<int>{3});
    EXPECT_TRUE(router.Update(3).enabled);
    EXPECT_TRUE(router.Update(3).checked);
    EXPECT_FALSE(router.Update(4).enabled);

    // With no active view, the frame takes id 1. Once the frame is removed, no target claims id 1.
    router.SetActiveView(nullptr);
    EXPECT_TRUE(router.Execute(1));
    EXPECT_EQ(frame.ran, (std::vector<int>{2, 1}));
    router.RemoveTarget(&frame);
    EXPECT_FALSE(router.Execute(1));
}

}  // namespace
