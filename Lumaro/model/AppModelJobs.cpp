// The job queue and its one worker, the pipeline the jobs use and the folder test of the
// road of a new file.
#include "model/AppModel.h"

#include "model/OffMainThread.h"

#include "naming/FoundationNameGenerator.h"
#include "text/Dates.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace lumaro {

void AppModel::startWorker()
{
    if (worker_)
        return;
    worker_.emplace(runWorker());
}

void AppModel::enqueueWatched(std::filesystem::path url, const Uuid& folderID)
{
    queue_.push(Job::watched(std::move(url), folderID));
}

void AppModel::enqueueExisting(std::filesystem::path url, std::shared_ptr<Batch> batch, bool retry)
{
    queue_.push(Job::existing(std::move(url), std::move(batch), retry));
}

QCoro::Task<> AppModel::runWorker()
{
    workerRunning_ = true;
    const std::stop_token stop = stopSource_.get_token();
    while (!stop.stop_requested()) {
        JobQueue::NextJob next = queue_.next();
        std::optional<Job> job = co_await next;
        if (!job || stop.stop_requested())
            break;
        handlingJob_ = true;
        if (auto* watched = std::get_if<Job::Watched>(&job->value)) {
            QCoro::Task<> road = processWatched(std::move(watched->url), watched->folderID);
            co_await std::move(road);
        } else if (auto* existing = std::get_if<Job::Existing>(&job->value)) {
            QCoro::Task<> road
                = processExisting(std::move(existing->url), std::move(existing->batch), existing->retry);
            co_await std::move(road);
        }
        handlingJob_ = false;
        if (!stop.stop_requested())
            emit jobFinished();
    }
    workerRunning_ = false;
}

void AppModel::stopWorker()
{
    stopSource_.request_stop();
    // A worker waiting for a job ends here; one in the middle of a job ends once its wait off
    // the main thread has seen the stop request (the stabiliser's next look, the reader's
    // kill), which is brought back through the event loop.
    queue_.close();
    while (workerRunning_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

QCoro::Task<AppModel::Reading> AppModel::readFile(std::filesystem::path url, std::stop_token stop)
{
    auto read = [pipeline = makePipeline(), url, stop] { return pipeline.propose(url, stop); };
    QCoro::Task<PipelineOutcome> reading = offMainThread(std::move(read));
    Reading result;
    try {
        result.outcome = co_await std::move(reading);
    } catch (const std::exception& error) {
        result.failure = error.what();
    } catch (...) {
        // A job never fails: anything a reader throws is that file's failure.
        result.failure = "unknown error";
    }
    co_return result;
}

NamingPipeline AppModel::makePipeline() const
{
    const std::string locale = text::currentLocale();
    std::shared_ptr<TitleGenerating> generator;
    if (modelStatus_.isAvailable())
        generator = std::make_shared<FoundationNameGenerator>(
            locale, FoundationNameGenerator::standardTimeout, makeModelServer());
    return NamingPipeline(
        std::move(generator), settings_.templatePattern(), locale, NamingPolicy { 60, 255 }, summarizer_);
}

std::shared_ptr<WatchedFolder> AppModel::activeFolder(const Uuid& folderID)
{
    if (paused_)
        return nullptr;
    for (auto& folder : fetchFolders()) {
        if (folder->id() == folderID && folder->enabled())
            return folder;
    }
    return nullptr;
}

} // namespace lumaro
