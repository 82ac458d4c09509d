// Runs a blocking call on Qt's thread pool and hands its result, or the exception it threw
// with its own type, back to the coroutine that awaits it on the main thread. QtConcurrent
// alone would wrap every exception that is not a QException in QUnhandledException, and the
// callers tell SummarizerError, CancellationError and the rest apart.
//
// GCC 12 destroys a temporary of a co_await expression twice, so callers name the function
// and the task before awaiting them:
//     auto read = [url] { return ...; };
//     QCoro::Task<Summary> reading = offMainThread(std::move(read));
//     Summary summary = co_await std::move(reading);
#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcorofuture.h>
#include <qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace lumaro {

template <class Result>
struct OffThreadOutcome {
    std::optional<Result> value;
    std::exception_ptr error;
};

template <>
struct OffThreadOutcome<void> {
    std::exception_ptr error;
};

// The call must own everything it touches: it may outlive the object that started it.
template <class Function, class Result = std::invoke_result_t<Function>>
QCoro::Task<Result> offMainThread(Function function)
{
    QFuture<OffThreadOutcome<Result>> future = QtConcurrent::run([function = std::move(function)]() mutable {
        OffThreadOutcome<Result> outcome;
        try {
            if constexpr (std::is_void_v<Result>)
                function();
            else
                outcome.value.emplace(function());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    // Awaited as a QFuture<void> and then taken, so the result is moved out rather than copied:
    // a listing of ten thousand paths copied, then freed, held the interface for milliseconds.
    co_await QFuture<void>(future);
    OffThreadOutcome<Result> outcome = future.takeResult();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*outcome.value);
}

} // namespace lumaro
