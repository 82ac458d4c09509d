/*
 * Checks which start of the application gets to run when several share a session bus. Each test
 * calls claim() on connections to a private bus and compares the role with who holds the service
 * name. A start is second when the name is taken, whoever holds it, and first when the name is
 * free or there is no bus at all.
 */
#include "platform/SingleInstance.h"

#include "appsupport/PrivateBus.h"

#include <QDBusConnectionInterface>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace lumaro {
namespace {

using testing::PrivateBus;

// Each start of the application is a connection of its own on a session bus of the test's.
class SingleInstanceTest : public ::testing::Test {
protected:
    // Give each simulated process a name of its own: the bus tells owners apart by connection, and
    // asking again for the same name leads back to the same connection, as the first test relies
    // on.
    [[nodiscard]] std::unique_ptr<SingleInstance> start(const QString& name)
    {
        return std::make_unique<SingleInstance>(sessionBus.connection(name));
    }

    // Asks the bus through a third connection, so the answer doesn't depend on what an instance
    // believes about itself. Empty when the bus reports no owner.
    [[nodiscard]] QString nameOwner()
    {
        const auto owner = sessionBus.connection(QStringLiteral("observer"))
                               .interface()
                               ->serviceOwner(QString::fromLatin1(SingleInstance::serviceName));
        return owner.isValid() ? owner.value() : QString();
    }

    PrivateBus sessionBus;
};

TEST_F(SingleInstanceTest, ASecondStartShowsTheFirstsMenuWindowAndExits)
{
    const auto first = start(QStringLiteral("first"));
    int requests = 0;
    // Connected before the second start claims, since the request arrives during that claim.
    QObject::connect(first.get(), &SingleInstance::menuWindowRequested, [&] { ++requests; });
    ASSERT_EQ(first->claim(), InstanceRole::first);
    const auto second = start(QStringLiteral("second"));

    EXPECT_EQ(second->claim(), InstanceRole::second);

    // The second start returns only once the first has answered the call.
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(first->ownsName());
    EXPECT_FALSE(second->ownsName());
    // The bus reports an owner by its unique connection name, which is what baseService() returns.
    EXPECT_EQ(nameOwner(), sessionBus.connection(QStringLiteral("first")).baseService());
}

TEST_F(SingleInstanceTest, AStartAfterTheFirstEndedRunsTheApplication)
{
    const struct {
        const char* name;
        bool disconnect; // the process died rather than quit
    } cases[] = {
        {"the first quit", false},
        {"the first was killed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag in the name gives each case its own connections, so the one cut in the second
        // case is not used by the other.
        auto first = start(QStringLiteral("first-%1").arg(c.disconnect));
        ASSERT_EQ(first->claim(), InstanceRole::first);
        // The connection is cut before the object is destroyed, so the bus itself frees the name,
        // as it does when a process dies. In the other case, destroying the object has to be
        // enough.
        if (c.disconnect)
            sessionBus.disconnect(QStringLiteral("first-%1").arg(c.disconnect));
        first.reset();
        const auto next = start(QStringLiteral("next-%1").arg(c.disconnect));

        EXPECT_EQ(next->claim(), InstanceRole::first);
        EXPECT_TRUE(next->ownsName());
    }
}

// The holder is a bare connection with no object to answer the request for a window. The failed
// call must not turn this start into a first one.
TEST_F(SingleInstanceTest, ANameHeldByAProcessThatCannotShowAWindowStillEndsThisStart)
{
    auto squatter = sessionBus.connection(QStringLiteral("squatter"));
    ASSERT_TRUE(squatter.registerService(QString::fromLatin1(SingleInstance::serviceName)));
    const auto late = start(QStringLiteral("late"));

    EXPECT_EQ(late->claim(), InstanceRole::second);
    EXPECT_FALSE(late->ownsName());
}

TEST_F(SingleInstanceTest, WithoutASessionBusTheStartRunsTheApplication)
{
    // A connection name that was never opened gives a QDBusConnection that is not connected.
    SingleInstance alone(QDBusConnection(QStringLiteral("never-connected")));

    EXPECT_EQ(alone.claim(), InstanceRole::first);
    // The one case here where a start is first without owning the name.
    EXPECT_FALSE(alone.ownsName());
}

} // namespace
} // namespace lumaro
