// The MIDI binding edits of the song session: what they bind is seen from
// the MIDI input and from the plug-in a controller moves, and every
// listener of the change stream hears each edit; what they refuse binds
// nothing and is told to no one.
#include "SessionTestSupport.h"

#include "core/edits/MidiBindingEdits.h"

#include <midi/MidiInput.h>

#include <platform/FakeMidi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr int Gl = ParameterGroupGlobal;
constexpr int Tr = ParameterGroupTrack;

struct MidiBindingEditsTest : ::testing::Test {
    SessionFixture f;
    platform::FakeMidiIn* device = nullptr;
    CHostMachine* probe = nullptr;
    // A second view of the stream, beside the fixture's own.
    std::vector<SongChange> heard;
    int listener = 0;

    void SetUp() override
    {
        auto made = std::make_unique<platform::FakeMidiIn>();
        device = made.get();
        f.session->OpenMidiInput(std::move(made));
        probe = f.Add("Test Probe", "P");
        ASSERT_TRUE(probe);
        listener = f.session->Changes().Subscribe([this](const SongChange& change) {
            if (change.kind == ChangeKind::MidiBindingsChanged)
                heard.push_back(change);
        });
    }
    void TearDown() override { f.session->Changes().Unsubscribe(listener); }

    CMidiBindingEdits& Edits() { return f.session->MidiBindings(); }
    CMidiInput& Input() { return *f.session->MidiInput(); }
    long Told() const
    {
        return std::count_if(f.changes.begin(), f.changes.end(),
                             [](const SongChange& c) { return c.kind == ChangeKind::MidiBindingsChanged; });
    }
};

void ExpectTold(const SongChange& change, const CHostMachine* machine, int channel, int controller)
{
    EXPECT_EQ(change.kind, ChangeKind::MidiBindingsChanged);
    EXPECT_EQ(change.machine, machine);
    EXPECT_EQ(change.a, channel);
    EXPECT_EQ(change.b, controller);
}

TEST_F(MidiBindingEditsTest, BindingsAreMadeAndRemovedAndEveryListenerHearsEach)
{
    ASSERT_TRUE(Input().Open(0));
    CHostMachine* other = f.Add("Test Probe", "Q");
    ASSERT_TRUE(other);

    ASSERT_TRUE(Edits().Bind({0, 7, "Knob"}, probe, Gl, 0, 1));
    ASSERT_TRUE(Edits().Bind({2, 10, "Fader"}, probe, Tr, 0, 0));
    ASSERT_TRUE(Edits().Bind({0, 7, "Knob"}, other, Gl, 0, 1));
    EXPECT_EQ(Input().GetBindings(0, 7), (std::vector<CMidiBinding>{{probe, Gl, 0, 1}, {other, Gl, 0, 1}}));
    EXPECT_EQ(Input().GetBindings(2, 10), (std::vector<CMidiBinding>{{probe, Tr, 0, 0}}));
    ASSERT_EQ(heard.size(), 3u);
    ExpectTold(heard[0], probe, 0, 7);
    ExpectTold(heard[1], probe, 2, 10);
    ExpectTold(heard[2], other, 0, 7);
    EXPECT_EQ(Told(), 3);

    // The same binding again is kept once.
    ASSERT_TRUE(Edits().Bind({0, 7, "Knob"}, probe, Gl, 0, 1));
    EXPECT_EQ(Input().GetBindings(0, 7).size(), 2u);

    // The controller moves both machines' values.
    ASSERT_TRUE(device->Deliver(0xB0, 7, 127));
    ASSERT_TRUE(Input().WaitUntilHandled(std::chrono::seconds(10)));
    EXPECT_EQ(probe->GetParameterValue(Gl, 0, 1), 0xFE);
    EXPECT_EQ(other->GetParameterValue(Gl, 0, 1), 0xFE);

    // Unbind all takes the machine's bindings from every cell, and no other's.
    heard.clear();
    Edits().UnbindAll(probe);
    EXPECT_EQ(Input().GetBindings(0, 7), (std::vector<CMidiBinding>{{other, Gl, 0, 1}}));
    EXPECT_TRUE(Input().GetBindings(2, 10).empty());
    ASSERT_EQ(heard.size(), 1u);
    ExpectTold(heard[0], probe, -1, -1);
}

TEST_F(MidiBindingEditsTest, WhatCannotBeBoundBindsNothingAndIsToldToNoOne)
{
    struct Case {
        const char* what;
        bool open;
        MidiControllerBinding controller;
        bool machine;
    } cases[] = {
        {"no device open", false, {0, 7, "Knob"}, true},     {"no machine", true, {0, 7, "Knob"}, false},
        {"channel below 0", true, {-1, 7, "Knob"}, true},    {"channel above 15", true, {16, 7, "Knob"}, true},
        {"controller below 0", true, {0, -1, "Knob"}, true}, {"controller above 255", true, {0, 256, "Knob"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.open)
            ASSERT_TRUE(Input().Open(0));
        else
            Input().Close();
        f.ClearChanges();
        EXPECT_FALSE(Edits().Bind(c.controller, c.machine ? probe : nullptr, Gl, 0, 1));
        for (int channel = 0; channel < CMidiInput::Channels; ++channel)
            EXPECT_TRUE(Input().GetBindings(channel, 7).empty());
        EXPECT_EQ(Told(), 0);
    }
    EXPECT_TRUE(heard.empty());

    // Unbind all with no device open, or of no machine, tells nothing either.
    Edits().UnbindAll(nullptr);
    Input().Close();
    Edits().UnbindAll(probe);
    EXPECT_TRUE(heard.empty());
}

TEST(MidiBindingEdits, WithoutAMidiInputNothingIsBoundOrTold)
{
    SessionFixture f;
    CHostMachine* probe = f.Add("Test Probe", "P");
    ASSERT_TRUE(probe);
    ASSERT_EQ(f.session->MidiInput(), nullptr);
    f.ClearChanges();
    EXPECT_FALSE(f.session->MidiBindings().Bind({0, 7, "Knob"}, probe, Gl, 0, 1));
    f.session->MidiBindings().UnbindAll(probe);
    EXPECT_TRUE(f.changes.empty());
}

}  // namespace
