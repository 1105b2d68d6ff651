// The CPU monitor's model: rows in name order, shares every tenth tick from
// the machines' accounts, a reset, and a heavy and a light machine timed by
// the player while the monitor is open.
#include "SessionTestSupport.h"

#include "core/cpu/CpuUsage.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

struct FakeClock {
    double now = 1000.0;
    CCpuUsage::Clock Function()
    {
        return [this] { return now; };
    }
};

std::vector<std::string> Names(const CCpuUsage& usage)
{
    std::vector<std::string> names;
    for (const CHostMachine* machine : usage.Rows())
        names.push_back(machine->GetName());
    return names;
}

TEST(CpuUsage, RowsFollowTheNamesIgnoringLetterCase)
{
    SessionFixture f;
    CHostMachine* zed = f.Add("Test Probe", "Zed");
    CHostMachine* alpha = f.Add("Test Probe", "alpha2");
    FakeClock clock;
    CCpuUsage usage(clock.Function());
    usage.SetMachines(f.Song().Machines());
    EXPECT_EQ(Names(usage), (std::vector<std::string>{"alpha2", "Master", "Zed"}));
    CHostMachine* beta = f.Add("Test Probe", "Beta");
    usage.Add(beta);
    usage.Add(beta);
    EXPECT_EQ(Names(usage), (std::vector<std::string>{"alpha2", "Beta", "Master", "Zed"}));
    ASSERT_TRUE(f.session->Machines().RenameMachine(zed, "aardvark"));
    usage.Resort();
    EXPECT_EQ(Names(usage), (std::vector<std::string>{"aardvark", "alpha2", "Beta", "Master"}));
    usage.Remove(alpha);
    EXPECT_EQ(Names(usage), (std::vector<std::string>{"aardvark", "Beta", "Master"}));
}

TEST(CpuUsage, SharesOfTheTimeThatPassedEveryTenthTick)
{
    SessionFixture f;
    CHostMachine* probe = f.Add("Test Probe", "Probe");
    FakeClock clock;
    CCpuUsage usage(clock.Function());
    usage.SetMachines(f.Song().Machines());
    probe->AddCpuTicks(300.0);
    f.Master()->AddCpuTicks(50.0);
    clock.now += 1000.0;
    for (int tick = 1; tick < CCpuUsage::TicksPerUpdate; ++tick)
        EXPECT_FALSE(usage.Tick()) << tick;
    ASSERT_TRUE(usage.Tick());
    EXPECT_DOUBLE_EQ(usage.Share(0), 0.05);  // Master
    EXPECT_DOUBLE_EQ(usage.Share(1), 0.3);   // Probe
    EXPECT_DOUBLE_EQ(usage.Total(), 0.35);
    EXPECT_EQ(CpuShareText(usage.Share(1)), "30.0%");
    EXPECT_EQ(CpuTotalText(usage.Total()), "Total: 35.0%");
    // Each account is taken once.
    EXPECT_EQ(probe->GetCpuTicks(), 0.0);

    // No work in between: every share and the total read 0.
    clock.now += 500.0;
    for (int tick = 0; tick < CCpuUsage::TicksPerUpdate; ++tick)
        usage.Tick();
    EXPECT_EQ(CpuShareText(usage.Share(1)), "0.0%");
    EXPECT_EQ(CpuTotalText(usage.Total()), "Total: 0.0%");

    // No time passed: nothing is taken.
    probe->AddCpuTicks(10.0);
    for (int tick = 0; tick < CCpuUsage::TicksPerUpdate; ++tick)
        EXPECT_FALSE(usage.Tick());
    EXPECT_EQ(probe->GetCpuTicks(), 10.0);

    usage.Reset();
    EXPECT_EQ(probe->GetCpuTicks(), 0.0);
    EXPECT_EQ(usage.Total(), 0.0);
}

// The player times each machine's work only while the monitor is open; a
// machine that works more takes the larger share, and the total is the sum.
TEST(CpuUsage, AHeavyMachineTakesTheLargerShare)
{
    SessionFixture f;
    CHostMachine* heavy = f.Add("Test Heavy", "Heavy");
    CHostMachine* light = f.Add("Test Probe", "Light");
    ASSERT_TRUE(f.session->Machines().Connect(heavy, f.Master(), 16384));
    ASSERT_TRUE(f.session->Machines().Connect(light, f.Master(), 16384));
    for (int i = 0; i < 20; ++i)
        f.Render(256);
    EXPECT_EQ(heavy->GetCpuTicks(), 0.0);  // the monitor is closed

    CCpuUsage usage(CpuTimingClock);
    usage.SetMachines(f.Song().Machines());
    f.Song().cpuMonitorOpen = true;
    for (int i = 0; i < 100; ++i)
        f.Render(256);
    for (int tick = 0; tick < CCpuUsage::TicksPerUpdate; ++tick)
        usage.Tick();
    f.Song().cpuMonitorOpen = false;
    ASSERT_EQ(Names(usage), (std::vector<std::string>{"Heavy", "Light", "Master"}));
    EXPECT_GT(usage.Share(0), usage.Share(1));
    EXPECT_GT(usage.Share(1), 0.0);
    EXPECT_DOUBLE_EQ(usage.Total(), usage.Share(0) + usage.Share(1) + usage.Share(2));
    EXPECT_LE(usage.Total(), 1.0);
}

}  // namespace
