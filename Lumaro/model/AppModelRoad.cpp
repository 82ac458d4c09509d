// The road of a new file of a watched folder: the checks, the wait until the file has
// settled, the proposal, and then an automatic rename, a pending proposal with its
// notification, or the "skipped" marker. Every wait runs off the main thread and gives up on
// the model's stop request; the model's state is touched only here, on the main thread.
#include "model/AppModel.h"

#include "model/OffMainThread.h"

#include <chrono>
#include <exception>

namespace lumaro {
namespace {

    std::string nameOf(const std::filesystem::path& url) { return url.filename().string(); }

} // namespace

QCoro::Task<> AppModel::processWatched(std::filesystem::path url, Uuid folderID)
{
    const std::stop_token stop = stopSource_.get_token();
    const std::string name = nameOf(url);
    const std::shared_ptr<WatchedFolder> folder = activeFolder(folderID);
    if (!folder)
        co_return;
    // Read once: both eligibility checks use the same options.
    const FileEligibility::Options options { settings_.genericOnly(), folder->addedAt() };
    if (const auto rejection = FileEligibility::check(url, options)) {
        logger_.ignored(*rejection, name);
        co_return;
    }
    const std::optional<FileIdentity> identity = FileIdentity::of(url);
    if (!identity || inFlight.contains(*identity) || unmarked.contains(*identity))
        co_return;
    logger_.processing(name);
    inFlight.insert(*identity);

    auto settle = [stabilizer = stabilizer_, url, stop] { return stabilizer.waitUntilStable(url, stop); };
    QCoro::Task<bool> settling = offMainThread(std::move(settle));
    const bool stable = co_await std::move(settling);
    if (stop.stop_requested())
        co_return;
    const std::optional<FileIdentity> settled
        = stable && !FileEligibility::check(url, options) ? FileIdentity::of(url) : std::nullopt;
    if (settled != identity) {
        // Not settled, no longer eligible, gone or replaced while settling: no trace.
        inFlight.erase(*identity);
        co_return;
    }

    setProcessingName(name);
    QCoro::Task<Reading> reading = readFile(url, stop);
    const Reading read = co_await std::move(reading);
    if (stop.stop_requested())
        co_return;
    const std::optional<PipelineOutcome>& outcome = read.outcome;
    if (!outcome) {
        // A worker that crashed or missed its deadline lands here too. No marker: the file
        // is read again when it is reported again.
        logger_.pipelineFailed(name, read.failure);
        setProcessingName(std::nullopt);
        inFlight.erase(*identity);
        co_return;
    }
    settleOutcome(*outcome, url, *identity, folderID);
}

void AppModel::settleOutcome(const PipelineOutcome& outcome, const std::filesystem::path& url,
    const FileIdentity& identity, const Uuid& folderID)
{
    const Proposal* proposal = outcome.asProposal();
    if (!proposal) {
        logger_.noProposal(nameOf(url));
        markHandled(url, identity, ProcessedMarker::State::skipped);
        setProcessingName(std::nullopt);
        inFlight.erase(identity);
        return;
    }
    logger_.proposal(proposal->source, proposal->confidence, proposal->fileName());
    const std::shared_ptr<WatchedFolder> folder = activeFolder(folderID);
    if (!folder) {
        // Paused, removed or disabled while the pipeline ran.
        setProcessingName(std::nullopt);
        inFlight.erase(identity);
        return;
    }
    if (folder->automatic() && proposal->confidence >= settings_.autoThreshold()) {
        renameAutomatically(*proposal);
        setProcessingName(std::nullopt);
        inFlight.erase(identity);
        return;
    }
    appendPending(PendingProposal { *proposal, folderID });
    notifier_.notifyProposal(*proposal);
    // The identity stays in flight with the pending proposal.
    setProcessingName(std::nullopt);
}

void AppModel::renameAutomatically(const Proposal& proposal)
{
    const CommitOutcome outcome = commitRename(proposal, proposal.baseName, true, std::nullopt);
    // A failed or unchanged commit has said all there is to say (or nothing at all).
    if (outcome.kind == CommitOutcome::Kind::committed && outcome.record && settings_.notifyAutomatic())
        notifier_.notifyRenamed(*outcome.record);
}

void AppModel::markHandled(const std::filesystem::path& url, const std::optional<FileIdentity>& expected,
    ProcessedMarker::State state)
{
    // A file whose identity is not known cannot be told from another that took its name. A
    // marker that cannot be written only means the file is read again when reported again.
    if (expected)
        ProcessedMarker::writeIfSameFile(
            url, *expected, state, nameOf(url), std::chrono::system_clock::now());
}

} // namespace lumaro
