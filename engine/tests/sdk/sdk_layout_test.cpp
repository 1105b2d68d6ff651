// The plug-in boundary: records keep their field order and the machine
// object's defaults are those every machine relies on.
#include <quom/MachineInterface.h>
#include <quom/WaveOutputDriver.h>

#include <gtest/gtest.h>

namespace {

class BareMachine : public CMachinePlugin {};

TEST(MachineInterface, DefaultsOfAnUnimplementedMachine) {
    BareMachine m;
    float buf[4] = {1, 2, 3, 4};
    EXPECT_FALSE(m.Render(buf, 4, RenderModeNotThru));
    EXPECT_FALSE(m.RenderMonoToStereo(buf, buf, 2, 0));
    EXPECT_FALSE(m.SpareQuery(0));
    EXPECT_EQ(m.GetValueText(0, 0), nullptr);
    EXPECT_EQ(m.GetEnvelopeDescs(), nullptr);
    EXPECT_FALSE(m.PreviewWave(1, 0x41, 1.0f));
    EXPECT_EQ(m.GetPreviewEnvPos(0), -1);
    EXPECT_EQ(m.globalValues, nullptr);
    EXPECT_EQ(m.hostCallbacks, nullptr);
}

TEST(MachineInterface, TimingRecordKeepsItsThirtyTwoBitLayout) {
    // Shared by every machine: six 4-byte fields, unchanged on LP64.
    EXPECT_EQ(offsetof(CTimingInfo, samplesPerTick), 12u);
    EXPECT_EQ(offsetof(CTimingInfo, posInTick), 16u);
    EXPECT_EQ(QUOM_MACHINE_INTERFACE_VERSION, 12);
}

}  // namespace
