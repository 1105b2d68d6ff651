// The mailbox of messages for the user: drained oldest first, texts cut to
// a slot at a character boundary, a full mailbox drops and counts.
#include "notify/MessageMailbox.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Messages = std::vector<std::pair<std::string, std::string>>;

// Collects every (text, caption) pair that Drain hands to its callback, in call order, so a test
// can compare whole sequences.
Messages DrainAll(CMessageMailbox& box)
{
    Messages got;
    box.Drain([&](const std::string& text, const std::string& caption) { got.emplace_back(text, caption); });
    return got;
}

TEST(MessageMailbox, DrainsOldestFirstAndFreesTheSlots)
{
    CMessageMailbox box;
    // An empty mailbox never calls the callback.
    EXPECT_TRUE(DrainAll(box).empty());
    // Slots freed by a drain are taken again; the order still holds.
    for (int round = 0; round < 3; ++round) {
        Messages posted;
        // Each round fills exactly SlotCount slots, so it ends with the mailbox full and no post
        // has failed.
        for (int i = 0; i < CMessageMailbox::SlotCount; ++i) {
            posted.emplace_back("message " + std::to_string(round) + "." + std::to_string(i), "Quom");
            ASSERT_TRUE(box.Post(posted.back().first, posted.back().second));
        }
        EXPECT_EQ(box.PendingCount(), CMessageMailbox::SlotCount);
        EXPECT_EQ(DrainAll(box), posted);
        EXPECT_EQ(box.PendingCount(), 0);
    }
    // No post failed across the three rounds, because each round drains before the next one fills.
    EXPECT_EQ(box.DroppedCount(), 0u);
}

TEST(MessageMailbox, AFullMailboxDropsAndCounts)
{
    CMessageMailbox box;
    for (int i = 0; i < CMessageMailbox::SlotCount; ++i)
        ASSERT_TRUE(box.Post("m" + std::to_string(i), ""));
    // One post past SlotCount fails and counts one drop, and the messages already held are kept.
    // The last one drained is therefore the last one accepted, "m15", which holds only when
    // SlotCount is 16.
    EXPECT_FALSE(box.Post("one too many", ""));
    EXPECT_EQ(box.DroppedCount(), 1u);
    const Messages got = DrainAll(box);
    ASSERT_EQ(got.size(), static_cast<size_t>(CMessageMailbox::SlotCount));
    EXPECT_EQ(got.back().first, "m15");
    // The drain freed the slots, so posting succeeds again.
    EXPECT_TRUE(box.Post("room again", ""));
}

TEST(MessageMailbox, LongTextsAreCutAtACharacterBoundary)
{
    CMessageMailbox box;
    // 511 ASCII bytes and a two-byte character across the slot's end.
    const std::string text = std::string(CMessageMailbox::TextBytes - 1, 'a') + "\xC3\xA9" + "tail";
    const std::string caption(CMessageMailbox::CaptionBytes + 10, 'c');
    ASSERT_TRUE(box.Post(text, caption));
    ASSERT_TRUE(box.Post("", ""));
    const Messages got = DrainAll(box);
    ASSERT_EQ(got.size(), 2u);
    // The two-byte character is dropped whole rather than split, and the tail goes with it. The
    // caption is simply cut to CaptionBytes.
    EXPECT_EQ(got[0].first, std::string(CMessageMailbox::TextBytes - 1, 'a'));
    EXPECT_EQ(got[0].second, std::string(CMessageMailbox::CaptionBytes, 'c'));
    // An empty text with an empty caption still counts as a message.
    EXPECT_EQ(got[1], (std::pair<std::string, std::string>{"", ""}));
}

TEST(MessageMailbox, AMessagePostedWhileDrainingWaitsForTheNextDrain)
{
    CMessageMailbox box;
    ASSERT_TRUE(box.Post("first", ""));
    std::vector<std::string> shown;
    box.Drain([&](const std::string& text, const std::string&) {
        shown.push_back(text);
        box.Post("posted while showing", "");
    });
    // The drain hands out only what was pending when it began, so the post made inside the
    // callback waits for the next drain.
    EXPECT_EQ(shown, std::vector<std::string>{"first"});
    EXPECT_EQ(DrainAll(box), (Messages{{"posted while showing", ""}}));
}

}  // namespace
