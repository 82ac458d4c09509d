#include "platform/SleepMonitor.h"

#include "appsupport/DeliveryFence.h"
#include "appsupport/LogindStandIn.h"
#include "appsupport/PrivateBus.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace lumaro {
namespace {

using testing::LogindStandIn;
using testing::PrivateBus;
using testing::waitUntilDelivered;

// A private bus plays the system bus, so logind can be stood in for and impersonated.
class SleepMonitorTest : public ::testing::Test {
protected:
    [[nodiscard]] std::unique_ptr<SleepMonitor> startMonitor()
    {
        auto monitor = std::make_unique<SleepMonitor>(systemBus.connection(QStringLiteral("lumaro")));
        QObject::connect(monitor.get(), &SleepMonitor::woke, [this] { ++wakes; });
        // It asks who owns logind's name without waiting for the answer.
        EXPECT_TRUE(QTest::qWaitFor([&] { return monitor->listening(); }, 20000));
        return monitor;
    }

    // Once this returns, whatever sender sent before has been handled by the monitor.
    void settle(const QDBusConnection& sender)
    {
        ASSERT_TRUE(waitUntilDelivered(sender, systemBus.connection(QStringLiteral("lumaro"))));
    }

    PrivateBus systemBus;
    int wakes = 0;
};

TEST_F(SleepMonitorTest, OnlyLogindsWakeCounts)
{
    const struct {
        const char* name;
        bool fromLogind;
        bool sleeping;
        int wakes;
    } cases[] = {
        {"logind after the wake", true, false, 1},
        {"logind before the sleep", true, true, 0},
        {"another program imitating the wake", false, false, 0},
    };
    LogindStandIn logind(systemBus);
    const auto impostor = systemBus.connection(QStringLiteral("impostor"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wakes = 0;
        const auto monitor = startMonitor();
        ASSERT_TRUE(monitor->listening());
        const auto sender = c.fromLogind ? logind.connection() : impostor;

        testing::sendPrepareForSleep(sender, c.sleeping);
        settle(sender);

        EXPECT_EQ(wakes, c.wakes);
    }
}

TEST_F(SleepMonitorTest, AfterLogindRestartedOnlyTheNewOwnerCounts)
{
    auto former = std::make_unique<LogindStandIn>(systemBus, QStringLiteral("logind-before"));
    const auto monitor = startMonitor();
    former->releaseName();
    LogindStandIn current(systemBus, QStringLiteral("logind-after"));
    // The owner change has reached the monitor once anything the bus sent later has.
    settle(current.connection());

    former->sendPrepareForSleep(false);
    settle(former->connection());
    EXPECT_EQ(wakes, 0);

    current.sendPrepareForSleep(false);
    settle(current.connection());
    EXPECT_EQ(wakes, 1);
}

TEST_F(SleepMonitorTest, LogindStartedAfterTheMonitorIsHeard)
{
    const auto monitor = startMonitor();
    LogindStandIn logind(systemBus);

    logind.sendPrepareForSleep(false);
    settle(logind.connection());

    EXPECT_EQ(wakes, 1);
}

// The system bus is reached, and logind's owner asked, while the bus daemon does not answer:
// the monitor is made at once, and listens once the daemon answers.
TEST_F(SleepMonitorTest, ABusThatDoesNotAnswerHoldsNothingUp)
{
    LogindStandIn logind(systemBus);
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", systemBus.address().toUtf8().constData(), 1);
    systemBus.freeze();
    SleepMonitor monitor;
    QObject::connect(&monitor, &SleepMonitor::woke, [this] { ++wakes; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(monitor.listening());
    systemBus.thaw();

    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.listening(); }, 20000));
    logind.sendPrepareForSleep(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return wakes == 1; }, 20000));
}

TEST_F(SleepMonitorTest, WithoutASystemBusNothingIsListenedTo)
{
    SleepMonitor monitor(QDBusConnection(QStringLiteral("never-connected")));

    EXPECT_FALSE(monitor.listening());
}

} // namespace
} // namespace lumaro
