// Loading machine libraries from a Gear tree: which files become types, the
// messages the user gets, names in any letter case, and machine creation by
// type name.
#include "hostmachine/HostMachine.h"
#include "registry/MachineTypeRegistry.h"
#include "support/RegistryFixtures.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using registrytest::GearTree;
using registrytest::Message;
using registrytest::Told;

// One registry entry flattened for comparison. The defaulted == compares all four fields, so a
// wrong kind or description fails the whole list. In the expectations below, key is the file name
// without extension, in lower case.
struct TypeSeen {
    std::string key;
    int kind;
    std::string name;
    std::string description;
    bool operator==(const TypeSeen&) const = default;
};

// Lets gtest print a mismatched entry as key:kind:name:description.
std::ostream& operator<<(std::ostream& out, const TypeSeen& t)
{
    return out << t.key << ':' << t.kind << ':' << t.name << ':' << t.description;
}

// Walks the registry with First and Next. Each call returns a key and writes the matching type
// through the pointer, and a null key ends the walk, so the list keeps the order the registry
// hands out.
std::vector<TypeSeen> Enumerate(CMachineTypeRegistry& registry)
{
    std::vector<TypeSeen> seen;
    const CMachineType* type = nullptr;
    for (const char* key = registry.First(&type); key; key = registry.Next(&type))
        seen.push_back({key, type->kind, type->name, type->desc->name});
    return seen;
}

TEST(MachineTypeRegistry, LoadsEveryUsableLibraryAndTellsWhyTheOthersAreNot)
{
    GearTree gear;
    const std::string gen = gear.Generators();
    gear.Copy(gen, ALPHA_GENERATOR_LIBRARY, "Alpha.so");
    gear.Copy(gen, BROKEN_LIBRARY, "Broken.so");
    gear.Copy(gen, NOINFO_LIBRARY, "NoInfo.so");
    gear.Copy(gen, OLD_LIBRARY, "Old.so");
    gear.Copy(gen, PROBE_LIBRARY, "Probe.so");
    gear.WriteText(gen, "junk.so", "not a library\n");
    gear.Copy(gen, PROBE_LIBRARY, "master.so");
    // A folder whose name ends in .so is passed over: it gives neither a message nor a type.
    gear.MakeFolder(gen + "x.so");
    // This effect differs from the generator Alpha.so only in letter case, so both claim the key
    // alpha; the expectations show the effect taking it without any message.
    gear.Copy(gear.Effects(), ALPHA_EFFECT_LIBRARY, "alpha.so");

    RecordingNotify notify;
    CMachineTypeRegistry registry(nullptr, &notify);
    // Registered before LoadAll, so master.so meets an existing master and is refused.
    registry.RegisterMaster();
    // LoadAll still returns true when single libraries fail; those failures show up as messages.
    EXPECT_TRUE(registry.LoadAll(gear.root));

    // Files in name order; a failure does not stop the files after it.
    const std::vector<Message> expected{
        {"Invalid machine description - " + gen + "Broken.so: track counts", "Quom"},
        {"GetProcAddress(" + gen + "NoInfo.so) failed.", "Quom"},
        {"Version mismatch - Old Probe: 11, Quom: 12", "Warning"},
        {"LoadLibrary(" + gen + "junk.so) failed.", "Quom"},
        {"The machine library " + gen +
             "master.so is not loaded: \"master\" is the name of the built-in master machine.",
         "Quom"},
    };
    // Errors carry the caption Quom, while the interface mismatch of Old.so (11 against the host's
    // 12) is posted as a Warning.
    EXPECT_EQ(Told(notify), expected);

    // The effect replaced the generator of the same name and kept its own
    // letter case; the old library is offered despite its warning; the
    // master is still the built-in one.
    const std::vector<TypeSeen> types{
        {"alpha", MachineKindEffect, "alpha", "alpha Effect"},
        {"master", MachineKindMaster, "", "Master"},
        {"old", MachineKindGenerator, "Old", "Old Probe"},
        {"probe", MachineKindGenerator, "Probe", "Probe"},
    };
    EXPECT_EQ(Enumerate(registry), types);
    // A null module marks the built-in master, showing that master.so did not take its place.
    EXPECT_EQ(registry.FindMachineType("master")->module, nullptr);

    // Lookup ignores letter case and returns the very same type object for every spelling.
    for (const char* name : {"MASTER", "Master", "mAsTeR"})
        EXPECT_EQ(registry.FindMachineType(name), registry.FindMachineType("master")) << name;
    EXPECT_EQ(registry.FindMachineType("ALPHA")->kind, MachineKindEffect);
    EXPECT_EQ(registry.FindMachineType("pRoBe")->name, "Probe");
    // Failed libraries, the text file, the folder, a name with its extension and the empty string
    // all find nothing.
    for (const char* name : {"broken", "noinfo", "junk", "x", "Probe.so", ""})
        EXPECT_EQ(registry.FindMachineType(name), nullptr) << name;
}

// Only Generators exists in the first block, so the missing Effects folder must pass without a
// message. The notify sink is shared by both registries, so the final check covers every step.
TEST(MachineTypeRegistry, MissingFoldersAddNothing)
{
    RecordingNotify notify;
    {
        GearTree gear;
        gear.Copy(gear.Generators(), ALPHA_GENERATOR_LIBRARY, "Alpha.so");
        CMachineTypeRegistry registry(nullptr, &notify);
        registry.LoadAll(gear.root);
        const std::vector<TypeSeen> types{{"alpha", MachineKindGenerator, "Alpha", "Alpha Generator"}};
        EXPECT_EQ(Enumerate(registry), types);
        // After FreeAll, First returns null even with a null type pointer, and lookups of former
        // keys fail.
        registry.FreeAll();
        EXPECT_EQ(registry.First(nullptr), nullptr);
        EXPECT_EQ(registry.FindMachineType("alpha"), nullptr);
    }
    GearTree empty;
    CMachineTypeRegistry registry(nullptr, &notify);
    // A root with no Gear tree under it still counts as success and adds nothing.
    EXPECT_TRUE(registry.LoadAll(empty.root + "/nowhere"));
    EXPECT_EQ(registry.First(nullptr), nullptr);
    // Only generators and effects come from folders.
    registry.LoadFolder(empty.Generators(), MachineKindMaster);
    EXPECT_TRUE(notify.Messages().empty());
}

TEST(MachineTypeRegistry, CreatesMachinesByKindAndNeverASecondMaster)
{
    GearTree gear;
    gear.Copy(gear.Generators(), PROBE_LIBRARY, "Probe.so");
    gear.Copy(gear.Effects(), ALPHA_EFFECT_LIBRARY, "Alpha.so");
    CMachineTypeRegistry registry;
    registry.RegisterMaster();
    registry.LoadAll(gear.root);

    CSong song(&registry);
    ASSERT_TRUE(song.OnNewDocument());  // the master through the type name "Master"
    ASSERT_EQ(song.Machines().size(), 1u);
    EXPECT_EQ(song.Machines()[0]->GetType(), MachineKindMaster);

    for (auto [name, kind] : {std::tuple{"PROBE", MachineKindGenerator}, std::tuple{"alpha", MachineKindEffect}}) {
        // The test owns each created machine; the count checked at the end shows that creating by
        // type does not add the machine to the song.
        std::unique_ptr<CHostMachine> machine(registry.CreateMachineOfType(song, name));
        ASSERT_NE(machine, nullptr) << name;
        EXPECT_EQ(machine->GetType(), kind) << name;
    }
    EXPECT_EQ(registry.CreateMachineOfType(song, "nothing"), nullptr);
    // Once the song has its master, no second one can be made: not by type name in any case, nor
    // through the song under another machine name.
    EXPECT_EQ(registry.CreateMachineOfType(song, "MASTER"), nullptr);
    EXPECT_EQ(song.CreateMachine("master", "Master 2"), nullptr);
    EXPECT_EQ(song.Machines().size(), 1u);
}

}  // namespace
