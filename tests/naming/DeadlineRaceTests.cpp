/*
 * Exercises a race between an operation and a deadline, and the gate that lets a single outcome
 * win. withDeadline takes a time limit, the caller's stop token and an operation, and ends with
 * the operation's value or error, a timeout or a cancellation. A losing operation may still be
 * running when the call returns, so what it touches is held by shared_ptr or copied into its
 * lambda. The OnceGate tests check the same first-one-wins rule directly, through resolve, the
 * finish action and waitUntil.
 */
#include "naming/OnceGate.h"
#include "naming/TitleGenerating.h"
#include "naming/WithDeadline.h"
#include "platform/CancellationError.h"
#include "platform/ContinuousClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace lumaro;
using namespace std::chrono_literals;

namespace {

// What an operation on the race's thread saw; shared, since the operation may outlive the test.
struct Observed {
    std::promise<bool> stopSeen; // whether its stop token had fired when it ended
};

// An operation that only ends when its stop token fires.
auto untilStopped(std::shared_ptr<Observed> observed)
{
    return [observed](std::stop_token stop) -> std::string {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // The predicate is never true and nobody notifies wake, so a stop request is what ends
        // this wait. That needs the overload taking the token; a plain wait would block for good.
        wake.wait(lock, stop, [] { return false; });
        // A promise takes one value, so each run needs its own Observed.
        observed->stopSeen.set_value(stop.stop_requested());
        return "trop tard";
    };
}

// Returns the case of the NameGenerationError that call throws; other exceptions pass through and
// fail the test. If nothing is thrown, ADD_FAILURE has already failed the test, so the value
// returned last cannot pass for a real result even where nothingToPropose is expected.
template <class F>
NameGenerationError::Case failureCase(F&& call)
{
    try {
        (void)call();
    } catch (const NameGenerationError& error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "no NameGenerationError";
    return NameGenerationError::Case::nothingToPropose;
}

} // namespace

// With an hour to spare the deadline cannot be what ends these calls, and the empty token never
// asks for a stop.
TEST(DeadlineRace, HandsOverTheOperationsValueOrItsOwnError)
{
    EXPECT_EQ(withDeadline(1h, {}, [](std::stop_token) { return std::string("Facture EDF"); }), "Facture EDF");

    EXPECT_THROW((void)withDeadline(1h, {}, [](std::stop_token) -> std::string { throw std::runtime_error("modèle"); }),
        std::runtime_error);
    // The operation's own NameGenerationError is not confused with the timeout.
    EXPECT_EQ(failureCase([] {
        return withDeadline(1h, {}, [](std::stop_token) -> int { throw NameGenerationError::nothingToPropose(); });
    }),
        NameGenerationError::Case::nothingToPropose);
}

TEST(DeadlineRace, TimesOutAtTheDeadlineAndStopsAnOperationThatNeverEnds)
{
    auto observed = std::make_shared<Observed>();
    auto stopSeen = observed->stopSeen.get_future();
    const auto start = ContinuousClock::now();
    EXPECT_EQ(failureCase([&] { return withDeadline(200ms, {}, untilStopped(observed)); }), NameGenerationError::Case::timeout);
    EXPECT_GE(ContinuousClock::now() - start, 200ms);
    // This is an ASSERT because get() would block if the operation had not noticed the stop; ten
    // seconds bounds the wait.
    ASSERT_EQ(stopSeen.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(stopSeen.get());
}

TEST(DeadlineRace, NeverWaitsForTheLosingOperation)
{
    // The operation ignores its stop token and is held until after the caller has returned.
    auto release = std::make_shared<std::promise<void>>();
    auto ended = std::make_shared<std::promise<void>>();
    auto endedFuture = ended->get_future();
    // A shared_future keeps this lambda copyable, which a plain future would not. The lambda
    // shares ownership of ended because set_value may still be returning when the test is over.
    auto operation = [held = release->get_future().share(), ended](std::stop_token) {
        held.wait();
        ended->set_value();
        return 42;
    };
    EXPECT_EQ(failureCase([&] { return withDeadline(50ms, {}, operation); }), NameGenerationError::Case::timeout);
    // Still not ready, so the call came back while the operation was held. Releasing it before
    // this check would prove nothing.
    EXPECT_NE(endedFuture.wait_for(0s), std::future_status::ready);
    release->set_value(); // its late value is dropped
    EXPECT_EQ(endedFuture.wait_for(10s), std::future_status::ready);
}

// The operation is started even so: stopSeen is set from inside it, and it must report that its
// token fired.
TEST(DeadlineRace, AnAlreadyCancelledCallerFailsAtOnceAndTheOperationIsStopped)
{
    const auto caller = std::make_shared<std::stop_source>();
    caller->request_stop();
    auto observed = std::make_shared<Observed>();
    auto stopSeen = observed->stopSeen.get_future();
    // An hour-long deadline: only an answer at once lets this test end.
    EXPECT_THROW((void)withDeadline(1h, caller->get_token(), untilStopped(observed)), CancellationError);
    ASSERT_EQ(stopSeen.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(stopSeen.get());
}

TEST(DeadlineRace, ACallerCancelledWhileWaitingFailsAtOnce)
{
    const auto caller = std::make_shared<std::stop_source>();
    auto started = std::make_shared<std::promise<void>>();
    auto startedFuture = started->get_future();
    auto observed = std::make_shared<Observed>();
    auto stopSeen = observed->stopSeen.get_future();
    std::jthread canceller([&] {
        // Waiting for the start makes the cancellation arrive during the call and not before it,
        // which the previous test covers.
        startedFuture.wait();
        caller->request_stop();
    });
    EXPECT_THROW((void)withDeadline(1h, caller->get_token(),
                     [started, inner = untilStopped(observed)](std::stop_token stop) {
                         started->set_value();
                         return inner(stop);
                     }),
        CancellationError);
    ASSERT_EQ(stopSeen.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(stopSeen.get());
}

TEST(DeadlineRace, AnswersOnceWhenOperationAndDeadlineMeet)
{
    // A deadline so short that the operation and the timeout keep colliding: every call must
    // give exactly one of the two outcomes.
    int values = 0;
    int timeouts = 0;
    for (int i = 0; i < 300; ++i) {
        try {
            // Limits run from 0 to 49 microseconds, each used six times. Each operation returns
            // its own i, so a value left over from another call would be noticed; i is copied
            // because a loser can outlive its turn of the loop.
            EXPECT_EQ(withDeadline(std::chrono::microseconds(i % 50), {}, [i](std::stop_token) { return i; }), i);
            ++values;
        } catch (const NameGenerationError& error) {
            EXPECT_EQ(error.errorCase(), NameGenerationError::Case::timeout);
            ++timeouts;
        }
    }
    EXPECT_EQ(values + timeouts, 300);
}

TEST(OnceGate, OnlyTheFirstOfManyConcurrentResolutionsWins)
{
    constexpr int parties = 16;
    for (int round = 0; round < 50; ++round) {
        auto gate = OnceGate<int>::create();
        std::atomic<int> finishes = 0;
        gate->setFinish([&] { ++finishes; });
        std::atomic<int> wins = 0;
        std::latch go(parties);
        std::vector<std::jthread> threads;
        for (int party = 0; party < parties; ++party)
            threads.emplace_back([&, party] {
                go.arrive_and_wait();
                if (gate->resolve(OnceGate<int>::Result(std::in_place_index<0>, party)))
                    ++wins;
            });
        // Destroying the jthreads joins them, so the counters are final when read and no thread
        // still refers to this round's locals.
        threads.clear();
        EXPECT_EQ(wins, 1);
        EXPECT_EQ(finishes, 1);
        // A deadline of now makes this a poll: a stored result is returned even though no time is
        // left.
        const auto result = gate->waitUntil(ContinuousClock::now());
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->index(), 0u);
        // The result is handed over once.
        EXPECT_FALSE(gate->waitUntil(ContinuousClock::now()).has_value());
    }
}

TEST(OnceGate, FinishActionRunsOnceWhetherSetBeforeOrAfterResolution)
{
    auto early = OnceGate<std::string>::create();
    ASSERT_TRUE(early->resolve(OnceGate<std::string>::Result(std::in_place_index<0>, "premier")));
    bool ranAtOnce = false;
    // The gate is already resolved, so the action runs inside setFinish itself.
    early->setFinish([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);

    // A finish action that re-enters the gate neither deadlocks nor wins.
    auto gate = OnceGate<std::string>::create();
    int runs = 0;
    // Starts as true, so an action that never ran would fail the check below.
    bool reentryWon = true;
    gate->setFinish([&] {
        ++runs;
        reentryWon = gate->resolve(OnceGate<std::string>::Result(std::in_place_index<0>, "second"));
    });
    EXPECT_TRUE(gate->resolve(OnceGate<std::string>::Result(std::in_place_index<0>, "premier")));
    EXPECT_FALSE(gate->resolve(OnceGate<std::string>::Result(std::in_place_index<0>, "troisième")));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(reentryWon);
    const auto result = gate->waitUntil(ContinuousClock::now());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(std::get<0>(*result), "premier");
}

TEST(OnceGate, WaitEndsAtTheDeadlineWhenNobodyResolves)
{
    auto gate = OnceGate<int>::create();
    const auto deadline = ContinuousClock::now() + 50ms;
    // Guards against giving up early; how late the wait may end is not measured.
    EXPECT_FALSE(gate->waitUntil(deadline).has_value());
    EXPECT_GE(ContinuousClock::now(), deadline);
}
