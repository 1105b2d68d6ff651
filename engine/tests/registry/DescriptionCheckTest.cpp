// Descriptions the host cannot build a machine's rows from are refused when
// the library is loaded, each with the reason; the libraries after them load.
#include "registry/MachineTypeRegistry.h"
#include "support/RegistryFixtures.h"

#include <platform/FakeLibraryLoader.h>

#include <gtest/gtest.h>

namespace {

using registrytest::GearTree;
using registrytest::Message;
using registrytest::Told;

const CParamDesc level{ParamTypeByte, "Level", "Level", 0, 100, 0xFF, ParamFlagState, 50};
const CParamDesc* const oneParameter[] = {&level};
// Paired with a global count of 2, so the second descriptor read is the null one.
const CParamDesc* const missingParameter[] = {&level, nullptr};
const CAttributeDesc depth{"Depth", 0, 9, 1};
// A single null entry, used with an attribute count of 1.
const CAttributeDesc* const missingAttribute[] = {nullptr};

// Every description shares the generator kind, version 12 and short name; only the counts, lists
// and name vary, so each bad entry breaks one rule.
constexpr CMachineDesc Desc(int minTracks, int maxTracks, int globals, const CParamDesc* const* parameters,
                            int attributeCount, const CAttributeDesc* const* attributeList, const char* name)
{
    return {MachineKindGenerator, 12, 0, minTracks, maxTracks, globals, 0, parameters, attributeCount,
            attributeList, name, "Short", "", nullptr};
}

// Index 0 is the only valid description; the registry should load it alone.
const CMachineDesc descs[] = {
    Desc(0, 0, 1, oneParameter, 0, nullptr, "Good"),
    Desc(-1, 4, 1, oneParameter, 0, nullptr, "Negative tracks"),
    Desc(0, 0, -2, oneParameter, 0, nullptr, "Negative globals"),
    Desc(0, 0, 1, nullptr, 0, nullptr, "No list"),
    Desc(0, 0, 2, missingParameter, 0, nullptr, "Hole"),
    Desc(0, 0, 1, oneParameter, -1, nullptr, "Negative attributes"),
    Desc(0, 0, 1, oneParameter, 1, missingAttribute, "No attribute"),
    Desc(0, 0, 1, oneParameter, 0, nullptr, nullptr),
};

// A negative index stands for a library whose GetInfo returns no description at all.
template <int I>
const CMachineDesc* Info()
{
    return I < 0 ? nullptr : &descs[I];
}

// The test only exercises loading descriptions, so the factory makes nothing.
CMachinePlugin* Create() { return nullptr; }

TEST(MachineDescriptionCheck, RefusesDescriptionsThatWouldTakeTheHostOutOfBounds)
{
    struct Case {
        const char* file;
        GetInfoFunction info;
        // The reason text the notification ends with, after the library's path.
        const char* why;  // nullptr: loaded
    };
    // Files in name order.
    const Case cases[] = {
        {"a.so", Info<-1>, "no description"},
        {"b.so", Info<1>, "track counts"},
        {"c.so", Info<2>, "negative count"},
        {"d.so", Info<3>, "no parameter list"},
        {"e.so", Info<4>, "missing parameter descriptor"},
        {"f.so", Info<5>, "negative count"},
        {"g.so", Info<6>, "missing attribute descriptor"},
        {"h.so", Info<7>, "no name"},
        {"z.so", Info<0>, nullptr},
    };
    GearTree gear;
    platform::FakeLibraryLoader loader;
    std::vector<Message> expected;
    for (const Case& c : cases) {
        std::string path = gear.Generators() + c.file;
        // An empty file is enough to be found in the generators folder; the fake loader supplies
        // the symbols for that path.
        gear.WriteText(gear.Generators(), c.file, "");
        loader.Add(path, {{"GetInfo", reinterpret_cast<void*>(c.info)}, {"CreateMachine", reinterpret_cast<void*>(Create)}});
        // Messages are expected in case order, so z.so, loaded last, shows that refusals do not
        // stop the libraries after them.
        if (c.why)
            expected.push_back({"Invalid machine description - " + path + ": " + c.why, "Quom"});
    }

    RecordingNotify notify;
    CMachineTypeRegistry registry(&loader, &notify);
    registry.LoadAll(gear.root);
    // The comparison covers text, title and order of every notification.
    EXPECT_EQ(Told(notify), expected);
    const CMachineType* type = nullptr;
    // The type is listed as "z", from its file name, and Next finding nothing shows the refused
    // libraries left no entries.
    ASSERT_STREQ(registry.First(&type), "z");
    EXPECT_STREQ(type->desc->name, "Good");
    EXPECT_EQ(registry.Next(&type), nullptr);
}

}  // namespace
