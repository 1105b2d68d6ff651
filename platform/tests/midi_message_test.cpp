#include <platform/FakeMidi.h>
#include <platform/MidiMessage.h>

#include <gtest/gtest.h>

using namespace platform;

TEST(MidiMessage, LengthFollowsTheStatus) {
    struct Case {
        std::uint32_t packed;
        std::size_t length;
    } cases[] = {
        {0x00643C90, 3},  // note on
        {0x00003C80, 3},  // note off
        {0x00640AB3, 3},  // controller
        {0x00004012, 0},  // a data byte is no status
        {0x00000AC5, 2},  // program change
        {0x000040D0, 2},  // channel pressure
        {0x00402000, 0},
        {0x00007FE0, 3},  // pitch bend
        {0x000000F8, 1},  // clock
        {0x000000FF, 1},  // reset
        {0x000000F6, 1},  // tune request
        {0x000010F1, 2},  // time code quarter frame
        {0x000003F3, 2},  // song select
        {0x000201F2, 3},  // song position
        {0x000000F0, 0},  // system exclusive does not fit a short message
        {0x000000F7, 0},
        {0x000000F4, 0},  // undefined
        {0x00803C90, 0},  // data byte with its top bit set
        {0x00008090, 0},
        {0x00FF00C0, 2},  // unused third byte does not matter
        {0xFFFFFFF8, 1},  // nor does anything above it
    };
    for (const auto& c : cases) {
        std::uint8_t bytes[3];
        EXPECT_EQ(UnpackMidiMessage(c.packed, bytes), c.length) << std::hex << c.packed;
        if (c.length) {
            EXPECT_EQ(bytes[0], c.packed & 0xFF);
            EXPECT_EQ(bytes[1], (c.packed >> 8) & 0xFF);
        }
    }
    EXPECT_EQ(PackMidiMessage(0x93, 60, 100), 0x00643C93u);
}

TEST(FakeMidi, DeliversOnlyWhileOpenAndRecordsSends) {
    FakeMidiIn in({"Keys", "Pads"});
    std::vector<std::uint32_t> received;
    auto collect = [&](std::uint8_t s, std::uint8_t d1, std::uint8_t d2) {
        received.push_back(PackMidiMessage(s, d1, d2));
    };
    EXPECT_FALSE(in.Deliver(0x90, 60, 100));
    ASSERT_TRUE(in.OpenByName("Pads", collect));
    EXPECT_EQ(in.openIndex_, 1);
    EXPECT_TRUE(in.Deliver(0x90, 60, 100));
    in.Close();
    EXPECT_FALSE(in.Deliver(0x80, 60, 0));
    EXPECT_FALSE(in.OpenByName("Drums", collect));
    EXPECT_EQ(received, std::vector<std::uint32_t>{0x00643C90});

    FakeMidiOut out;
    EXPECT_FALSE(out.Send(0x00643C90));
    ASSERT_TRUE(out.Open(0));
    EXPECT_TRUE(out.Send(0x00643C90));
    EXPECT_FALSE(out.Send(0x000000F0));
    EXPECT_EQ(out.Sent(), std::vector<std::uint32_t>{0x00643C90});
}
