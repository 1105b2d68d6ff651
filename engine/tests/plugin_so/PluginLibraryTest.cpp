// A machine library loaded with dlopen describes itself and makes a machine
// that plays in the graph.
#include "graph/MasterMachine.h"
#include "graph/PluginMachine.h"
#include "player/Playback.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

namespace {

struct Song : CSongGraph {
    ~Song() override
    {
        while (!machines.empty()) {
            delete machines.back();
            machines.pop_back();
        }
    }
    std::vector<CHostMachine*>& List() { return machines; }
};

TEST(PluginLibrary, LoadedLibraryDescribesItselfAndRenders)
{
    void* module = dlopen(QUOM_TEST_MACHINE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto getInfo = reinterpret_cast<GetInfoFunction>(dlsym(module, "GetInfo"));
    auto create = reinterpret_cast<CreateMachineFunction>(dlsym(module, "CreateMachine"));
    ASSERT_NE(getInfo, nullptr);
    ASSERT_NE(create, nullptr);
    const CMachineDesc* desc = getInfo();
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->version, 12);
    EXPECT_STREQ(desc->name, "Test Saw");
    EXPECT_STREQ(desc->shortName, "Saw");
    EXPECT_STREQ(desc->commands, "Reset phase\nDouble step");
    ASSERT_EQ(desc->numGlobalParameters, 1);
    EXPECT_STREQ(desc->parameters[0]->name, "Step");
    EXPECT_TRUE(IsUsableDescription(desc));

    CMachineDesc masterDesc{MachineKindMaster, 12, 0, 0, 0, 0, 0, nullptr, 0, nullptr, "Master", "Master", "", nullptr};
    CMachineType masterType{MachineKindMaster, "", nullptr, &masterDesc, nullptr};
    CMachineType sawType{MachineKindGenerator, "TestSaw", module, desc, create};
    Song song;
    CHostMachine* master = CreateHostMachine(song, masterType);
    song.List().push_back(master);
    CHostMachine* saw = CreateHostMachine(song, sawType);
    ASSERT_NE(saw, nullptr);
    song.List().push_back(saw);
    // Every plug-in of the song reads the song's timing record.
    EXPECT_EQ(saw->GetPlugin()->timingInfo, &song.GetPlayback().timing.info);
    EXPECT_EQ(saw->GetPlugin()->attributeValues[0], 8000);  // the attribute's default

    saw->GetPlugin()->Init(nullptr);
    saw->GetPlugin()->ApplyAttributes();
    saw->ResetParameterState();
    saw->PushParameters();  // the state default step 100 reaches the machine
    ASSERT_TRUE(ConnectMachines(saw, master, 16384));
    float buffer[MaxBlockFrames];
    ++song.workCounter;
    ASSERT_TRUE(saw->RenderOutput(buffer, nullptr, 4));
    EXPECT_FLOAT_EQ(buffer[0], -8000.0f);
    EXPECT_FLOAT_EQ(buffer[1], -7900.0f);

    saw->RunCommand(1);  // doubles the step
    saw->RunCommand(0);  // back to phase 0
    ++song.workCounter;
    ASSERT_TRUE(saw->RenderOutput(buffer, nullptr, 2));
    EXPECT_FLOAT_EQ(buffer[1], -7800.0f);
    // The library stays loaded: the program never unloads machine libraries.
}

}  // namespace
