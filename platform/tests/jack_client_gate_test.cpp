// The process's JACK gate without a server: who may open when, and where
// the MIDI ports' clients go when the driver's client changes server.
#include <platform/JackClientGate.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::JackClientGate;

// A MIDI port's stand-in: records where it was told to go. Its close may
// stay in libjack (a call of the gate's that ends when the test says).
struct Holder : platform::JackClientHolder {
    std::vector<std::string> log;
    bool client = true;
    bool closeHangs = false;
    bool openHangs = false;  // its open outlives its limit
    void LetGo() override
    {
        log.push_back("let go");
        client = false;
        if (closeHangs)
            JackClientGate::Process().BeginCall();
    }
    void ComeBack() override
    {
        log.push_back("back on " + JackClientGate::Process().Server());
        client = true;
        if (openHangs)
            JackClientGate::Process().BeginCall();
    }
    bool HasClient() const override { return client; }
};

std::vector<std::string> told;
void Tell(const char* text) { told.emplace_back(text); }

class Gate : public ::testing::Test {
protected:
    JackClientGate& gate = JackClientGate::Process();
    Holder midi;
    void SetUp() override
    {
        ASSERT_TRUE(gate.Take(1s));
        std::string why;
        ASSERT_TRUE(gate.MakeRoomOn("a", why));
        gate.Add(&midi);
        gate.Give();
    }
    void TearDown() override
    {
        ASSERT_TRUE(gate.Take(1s));
        gate.Remove(&midi);
        gate.Give();
    }
    // The driver's open of a client on server, succeeding or not.
    std::string DriverOpens(const std::string& server, bool opens)
    {
        EXPECT_TRUE(gate.Take(1s));
        std::string why;
        const bool room = gate.MakeRoomOn(server, why);
        if (room && opens)
            gate.FixedOpened(server);
        gate.Give();
        return room ? "" : why;
    }
    void DriverCloses()
    {
        EXPECT_TRUE(gate.Take(1s));
        gate.FixedClosed();
        gate.Give();
    }
};

TEST_F(Gate, TheMidiPortsFollowTheDriverToAnotherServerAndBackWhenItsOpenFails)
{
    EXPECT_EQ(DriverOpens("a", true), "");
    EXPECT_TRUE(midi.log.empty()) << "the same server: nobody moves";
    DriverCloses();
    EXPECT_EQ(DriverOpens("b", true), "");
    EXPECT_EQ(midi.log, (std::vector<std::string>{"let go", "back on b"}));
    DriverCloses();
    midi.log.clear();
    // A server that is not there: the ports go back where they were.
    EXPECT_EQ(DriverOpens("c", false), "");
    EXPECT_EQ(midi.log, (std::vector<std::string>{"let go", "back on b"}));
}

TEST_F(Gate, AStoppedServersClientsAreClosedBeforeAnyOtherOpens)
{
    EXPECT_EQ(DriverOpens("a", true), "");
    gate.ServerStopped();
    // A MIDI port made while the driver's client of the stopped server is
    // still open may not open its client.
    ASSERT_TRUE(gate.Take(1s));
    std::string why;
    EXPECT_FALSE(gate.MakeRoomOn(gate.Server(), why));
    EXPECT_NE(why.find("stopped"), std::string::npos) << why;
    gate.Give();
    // The driver closes its client, then opens on the server come back:
    // the MIDI ports' clients of the stopped server are closed first.
    DriverCloses();
    EXPECT_EQ(DriverOpens("a", true), "");
    EXPECT_EQ(midi.log, (std::vector<std::string>{"let go", "back on a"}));
    DriverCloses();
}

TEST_F(Gate, NoClientOpensWhileACloseTheTurnStartedIsStillInLibjack)
{
    gate.SetMessageFunction(&Tell);
    told.clear();
    midi.closeHangs = true;
    ASSERT_TRUE(gate.Take(1s));
    std::string why;
    EXPECT_FALSE(gate.MakeRoomOn("b", why));
    EXPECT_NE(why.find("did not close"), std::string::npos) << why;
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("did not close"), std::string::npos) << told[0];
    gate.Give();
    EXPECT_EQ(midi.log, (std::vector<std::string>{"let go"})) << "no port comes back beside the close";
    // The close returns: the next turn comes, and the port with it.
    gate.EndCall();
    midi.closeHangs = false;
    EXPECT_EQ(DriverOpens("b", true), "");
    EXPECT_EQ(midi.log, (std::vector<std::string>{"let go", "back on b"}));
    DriverCloses();
    gate.ClearMessageFunction(&Tell);
}

TEST_F(Gate, NoPortComesBackBesideAnOpenStillInLibjack)
{
    Holder second;
    ASSERT_TRUE(gate.Take(1s));
    gate.Add(&second);
    gate.Give();
    // The first port's open outlives its limit as the turn ends: the
    // second stays without its client.
    midi.openHangs = true;
    EXPECT_EQ(DriverOpens("b", true), "");
    EXPECT_EQ(midi.log, (std::vector<std::string>{"let go", "back on b"}));
    EXPECT_EQ(second.log, (std::vector<std::string>{"let go"}));
    EXPECT_FALSE(second.HasClient());
    // The open returns: the end of the next turn brings the second back.
    gate.EndCall();
    midi.openHangs = false;
    DriverCloses();
    EXPECT_EQ(second.log, (std::vector<std::string>{"let go", "back on b"}));
    EXPECT_EQ(midi.log.size(), 2u);
    ASSERT_TRUE(gate.Take(1s));
    gate.Remove(&second);
    gate.Give();
}

TEST_F(Gate, AStopHeardByAClientAlreadyLetGoIsNoNews)
{
    const std::uint64_t onA = gate.Generation();
    EXPECT_EQ(DriverOpens("b", true), "");
    DriverCloses();
    midi.log.clear();
    // A's client, closed in the move, hears its server go only now.
    gate.ServerStopped(onA);
    EXPECT_EQ(DriverOpens("b", true), "");
    EXPECT_TRUE(midi.log.empty()) << "the ports on b were moved for a stop of a";
    DriverCloses();
    // A stop of the server they are on moves them.
    gate.ServerStopped(gate.Generation());
    EXPECT_EQ(DriverOpens("b", true), "");
    EXPECT_EQ(midi.log, (std::vector<std::string>{"let go", "back on b"}));
    DriverCloses();
}

TEST_F(Gate, APortLeftWithoutAClientComesBackAtTheNextTurnThatMakesRoom)
{
    midi.client = false;  // its server was away when it came back
    EXPECT_EQ(DriverOpens("a", true), "");
    EXPECT_EQ(midi.log, (std::vector<std::string>{"back on a"}));
    DriverCloses();
}

TEST_F(Gate, ATurnWaitsForACallThatOutlivedTheOneBefore)
{
    ASSERT_TRUE(gate.Take(1s));
    gate.BeginCall();  // an open the driver stopped waiting for
    gate.Give();
    EXPECT_FALSE(gate.Take(50ms));
    std::thread libjack([&] { gate.EndCall(); });
    EXPECT_TRUE(gate.Take(60s));
    libjack.join();
    gate.Give();
}

TEST_F(Gate, OneTurnAtATime)
{
    ASSERT_TRUE(gate.Take(1s));
    std::atomic<bool> second{false};
    std::thread other([&] {
        second = gate.Take(60s);
        gate.Give();
    });
    EXPECT_FALSE(second.load());
    gate.Give();
    other.join();
    EXPECT_TRUE(second.load());
}

}  // namespace
