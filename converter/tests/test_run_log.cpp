/*
 * Checks RunLog, which passes printf-style messages to a LogSink. The tests cover where line
 * breaks are drawn, how forced messages and dots get through a quiet log, how long text is cut,
 * what fatal() draws before it throws RunFatal, and that a cancelled run throws RunCancelled at
 * its next message.
 */
#include "TextLog.h"
#include "core/RunLog.h"

#include <gtest/gtest.h>

using namespace m2quom;

// The count returned leaves out line breaks at the edges: "\nA\n" counts as 1. The inner break in
// "x\ny" is drawn as text.
TEST(RunLog, LineBreaksAtTheEdgesMoveTheLineAndInnerOnesAreText) {
    TextLog sink;
    RunLog log(&sink);
    EXPECT_EQ(log.printf("\nA\n"), 1);
    log.printf("b%dc", 7);
    log.printf("x\ny");
    log.printf("\n");
    EXPECT_EQ(sink.drawn, "\nA\nb7cx\ny\n");
}

// With on at 0, force lets through that many messages, two here, and the third returns -1. Later,
// with dotEvery set, every dotEvery-th quiet call draws a dot instead of its text.
TEST(RunLog, QuietMessagesPassOnlyWhileForcedAndDrawDots) {
    TextLog sink;
    RunLog log(&sink);
    log.on = 0;
    log.force = 2;
    EXPECT_EQ(log.printf("one "), 4);
    EXPECT_EQ(log.printf("two "), 4);
    EXPECT_EQ(log.printf("three"), -1);
    EXPECT_EQ(sink.drawn, "one two ");

    sink.drawn.clear();
    log.dotEvery = 40;
    for (int call = 1; call <= 100; ++call)
        log.printf("quiet %d", call);
    EXPECT_EQ(sink.drawn, ".."); // calls 40 and 80

    // Without a log window there is nowhere to draw a dot.
    RunLog windowless;
    windowless.on = 0;
    windowless.dotEvery = 1;
    EXPECT_EQ(windowless.printf("x"), -1);
}

TEST(RunLog, LongTextIsCutAt255Characters) {
    TextLog sink;
    RunLog log(&sink);
    const std::string path(400, 'p');
    // The 400-character path is cut so that the count is 255; the sink gets 256 characters, the
    // extra one being the leading line break.
    EXPECT_EQ(log.printf("\nCan't open %s", path.c_str()), 255);
    EXPECT_EQ(sink.drawn.size(), 256u);
}

// fatal() draws "Error: " before the text and a line break after it, even with on at 0. A text
// that begins with a blank draws nothing, but the call still throws.
TEST(RunLog, FatalLogsErrorLineUnlessTextBeginsWithBlankAndEndsTheRun) {
    struct Case {
        const char* text;
        const char* drawn;
    } cases[] = {
        {"Can't open inputfile", "Error: Can't open inputfile\n"},
        {"\nWrong machines.ini version!!", "Error: \nWrong machines.ini version!!\n"},
        {" quiet end", ""},
    };
    for (const Case& c : cases) {
        TextLog sink;
        RunLog log(&sink);
        log.on = 0; // the error line is forced through a quiet log
        EXPECT_THROW(log.fatal(c.text), RunFatal);
        EXPECT_EQ(sink.drawn, c.drawn) << c.text;
    }
}

// With quiet at 2, ordinary messages return -1, yet fatal() still draws its line and its second
// text, and it sets quiet back to 0.
TEST(RunLog, FatalErrorShowsAlsoWhileTheRunGoesOverLoggedGround) {
    TextLog sink;
    RunLog log(&sink);
    log.quiet = 2;
    EXPECT_EQ(log.printf("not again"), -1);
    EXPECT_THROW(log.fatal("Wrong track!!", "why"), RunFatal);
    EXPECT_EQ(sink.drawn, "Error: Wrong track!!\nwhy\n");
    EXPECT_EQ(log.quiet, 0);
}

TEST(RunLog, CancelledRunStopsAtTheNextMessage) {
    CancelToken cancel;
    RunLog log(nullptr, &cancel);
    EXPECT_NO_THROW(log.printf("before"));
    cancel.cancel();
    EXPECT_THROW(log.printf("after"), RunCancelled);
}
