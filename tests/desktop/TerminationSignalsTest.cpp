#include "platform/TerminationSignals.h"

#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <vector>

namespace lumaro {
namespace {

// Each signal raised in this very process: it arrives as a Qt signal on the event loop,
// and the process, whose default action would have ended it, lives on.
TEST(TerminationSignals, EachArrivesOnTheEventLoopInsteadOfEndingTheProcess)
{
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sigabbrev_np(number));
        TerminationSignals terminations;
        ASSERT_TRUE(terminations.installed());
        std::vector<int> received;
        QObject::connect(&terminations, &TerminationSignals::received, [&](int got) { received.push_back(got); });

        ASSERT_EQ(std::raise(number), 0);
        // Delivered by the handler before raise returns, but read only by the loop.
        EXPECT_TRUE(received.empty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }));

        EXPECT_EQ(received, std::vector<int> {number});
    }
}

TEST(TerminationSignals, GiveTheDefaultActionBackWhenTheyGo)
{
    {
        TerminationSignals terminations;
    }
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction action {};
        ASSERT_EQ(::sigaction(number, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << number;
    }
}

} // namespace
} // namespace lumaro
