/*
 * Turns one file into a naming outcome or a failure text. A read first waits for a model check
 * that is due, then builds a pipeline on the calling thread and hands it, with the path and stop
 * token, to a worker. After that the coroutine touches only its own locals, so the object may go
 * away while the worker runs.
 */
#include "model/FileReading.h"

#include "model/OffMainThread.h"
#include "naming/FoundationNameGenerator.h"
#include "text/Dates.h"

#include <exception>

namespace lumaro {

FileReading::FileReading(
    const AppSettings& settings, ModelStatus& modelStatus, std::shared_ptr<const Summarizing> summarizer)
    : settings_(settings)
    , modelStatus_(modelStatus)
    , summarizer_(std::move(summarizer))
{
}

NamingPipeline FileReading::makePipeline() const
{
    const std::string locale = text::currentLocale();
    // Stays null while the model is unavailable; the pipeline is built all the same.
    std::shared_ptr<TitleGenerating> generator;
    if (modelStatus_.get().isAvailable())
        generator = std::make_shared<FoundationNameGenerator>(
            locale, FoundationNameGenerator::standardTimeout, modelStatus_.makeServer());
    return NamingPipeline(
        std::move(generator), settings_.templatePattern(), locale, NamingPolicy { 60, 255 }, summarizer_);
}

QCoro::Task<FileReading::Reading> FileReading::read(std::filesystem::path url, std::stop_token stop) const
{
    if (modelStatus_.isDueForCheck()) {
        // Taken before the wait, because makePipeline below reads members that may be gone when
        // the coroutine resumes.
        const Lifetime::Watch watch = lifetime_.watch();
        modelStatus_.refresh();
        QCoro::Task<> checking = modelStatus_.checked();
        co_await std::move(checking);
        if (!watch.alive() || stop.stop_requested())
            co_return Reading { std::nullopt, "stopped" };
    }
    // The captures are evaluated here, so settings and locale are read before the worker starts.
    auto reading = [pipeline = makePipeline(), url = std::move(url), stop] { return pipeline.propose(url, stop); };
    QCoro::Task<PipelineOutcome> proposing = offMainThread(std::move(reading));
    Reading result;
    try {
        result.outcome = co_await std::move(proposing);
    } catch (const std::exception& error) {
        result.failure = error.what();
    } catch (...) {
        // A job never fails: anything a reader throws is that file's failure.
        result.failure = "unknown error";
    }
    co_return result;
}

} // namespace lumaro
