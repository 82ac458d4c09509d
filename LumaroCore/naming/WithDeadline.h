// Runs an operation against a deadline on the continuous clock and answers the caller once,
// with whichever comes first: the operation's value, its error, NameGenerationError::timeout,
// or CancellationError when the caller's own stop token fires (already, or while waiting).
//
// The operation runs on a detached thread that owns it and everything it captured, so the
// caller returns at the deadline at the latest and never waits for the losing side. The
// operation gets a stop token that is triggered once the race is decided (against it, or
// after it won); whatever it returns or throws after losing is dropped. Work that it does
// after its result was decided (such as clearing a busy flag) still happens, later.
// Throws std::system_error, without running the operation, when no thread can be started.
#pragma once

#include "naming/OnceGate.h"
#include "naming/TitleGenerating.h"
#include "platform/CancellationError.h"
#include "platform/ContinuousClock.h"

#include <chrono>
#include <exception>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

namespace lumaro {

template <class Operation>
[[nodiscard]] std::invoke_result_t<Operation&, std::stop_token> withDeadline(
    std::chrono::nanoseconds duration, std::stop_token callerStop, Operation operation)
{
    using T = std::invoke_result_t<Operation&, std::stop_token>;
    static_assert(!std::is_void_v<T> && !std::is_reference_v<T>, "the race hands over a value");
    using Gate = OnceGate<T>;
    using Result = typename Gate::Result;

    const auto deadline = ContinuousClock::now() + duration;
    const auto gate = Gate::create();
    std::stop_source operationStop;

    std::optional<Result> outcome;
    {
        // Runs at once when the caller is already cancelled.
        std::stop_callback onCancel(std::move(callerStop),
            [gate] { gate->resolve(Result(std::make_exception_ptr(CancellationError()))); });

        std::thread([gate, operation = std::move(operation), stop = operationStop.get_token()]() mutable {
            try {
                gate->resolve(Result(std::in_place_index<0>, operation(stop)));
            } catch (...) {
                gate->resolve(Result(std::current_exception()));
            }
        }).detach();

        gate->setFinish([operationStop]() mutable { operationStop.request_stop(); });

        outcome = gate->waitUntil(deadline);
        if (!outcome) {
            // Whether the timeout wins or loses by a hair, the gate is resolved now.
            gate->resolve(Result(std::make_exception_ptr(NameGenerationError::timeout())));
            outcome = gate->waitUntil(deadline);
        }
    }
    if (auto* error = std::get_if<std::exception_ptr>(&*outcome))
        std::rethrow_exception(*error);
    return std::move(std::get<0>(*outcome));
}

} // namespace lumaro
