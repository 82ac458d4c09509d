#include "model/NewFileRoad.h"

#include "files/FileEligibility.h"
#include "files/ProcessedMarker.h"
#include "model/OffMainThread.h"

#include <chrono>

namespace lumaro {
namespace {

std::string nameOf(const std::filesystem::path& url) { return url.filename().string(); }

} // namespace

NewFileRoad::NewFileRoad(Parts parts, FileStabilizer stabilizer)
    : parts_(parts)
    , stabilizer_(stabilizer)
{
}

bool NewFileRoad::isInFlight(const FileIdentity& identity) const
{
    return reading_.contains(identity) || parts_.pending.holds(identity);
}

bool NewFileRoad::isInHand(const FileIdentity& identity) const
{
    return isInFlight(identity) || parts_.journal.isUnmarked(identity);
}

QCoro::Task<> NewFileRoad::process(std::filesystem::path url, Uuid folderID, std::stop_token stop)
{
    const Lifetime::Watch watch = lifetime_.watch();
    const std::string name = nameOf(url);
    const std::shared_ptr<WatchedFolder> folder = parts_.folders.activeFolder(folderID);
    if (!folder)
        co_return;
    // Read once: both eligibility checks use the same options.
    const FileEligibility::Options options { parts_.settings.genericOnly(), folder->addedAt() };
    if (const auto rejection = FileEligibility::check(url, options)) {
        parts_.logger.ignored(*rejection, name);
        co_return;
    }
    const std::optional<FileIdentity> identity = FileIdentity::of(url);
    if (!identity || isInHand(*identity))
        co_return;
    parts_.logger.processing(name);
    reading_.insert(*identity);

    auto settle = [stabilizer = stabilizer_, url, stop] { return stabilizer.waitUntilStable(url, stop); };
    QCoro::Task<bool> settling = offMainThread(std::move(settle));
    const bool stable = co_await std::move(settling);
    if (!watch.alive() || stop.stop_requested())
        co_return;
    const std::optional<FileIdentity> settled
        = stable && !FileEligibility::check(url, options) ? FileIdentity::of(url) : std::nullopt;
    if (settled != identity) {
        // Not settled, no longer eligible, gone or replaced while settling: no trace.
        reading_.erase(*identity);
        co_return;
    }

    parts_.processingName.set(name);
    QCoro::Task<FileReading::Reading> reading = parts_.reading.read(url, stop);
    const FileReading::Reading read = co_await std::move(reading);
    if (!watch.alive() || stop.stop_requested())
        co_return;
    if (!read.outcome) {
        // A worker that crashed or missed its deadline lands here too. No marker: the file
        // is read again when it is reported again.
        parts_.logger.pipelineFailed(name, read.failure);
        parts_.processingName.set(std::nullopt);
        reading_.erase(*identity);
        co_return;
    }
    settleOutcome(*read.outcome, url, *identity, folderID);
}

void NewFileRoad::settleOutcome(const PipelineOutcome& outcome, const std::filesystem::path& url,
    const FileIdentity& identity, const Uuid& folderID)
{
    const Proposal* proposal = outcome.asProposal();
    if (!proposal) {
        parts_.logger.noProposal(nameOf(url));
        // A marker that cannot be written only means the file is read again when reported again.
        ProcessedMarker::writeIfSameFile(
            url, identity, ProcessedMarker::State::skipped, nameOf(url), std::chrono::system_clock::now());
        parts_.processingName.set(std::nullopt);
        reading_.erase(identity);
        return;
    }
    parts_.logger.proposal(proposal->source, proposal->confidence, proposal->fileName());
    const std::shared_ptr<WatchedFolder> folder = parts_.folders.activeFolder(folderID);
    if (!folder) {
        // Paused, removed or disabled while the pipeline ran.
        parts_.processingName.set(std::nullopt);
        reading_.erase(identity);
        return;
    }
    if (folder->automatic() && proposal->confidence >= parts_.settings.autoThreshold()) {
        renameAutomatically(*proposal);
        parts_.processingName.set(std::nullopt);
        reading_.erase(identity);
        return;
    }
    // From here the file is in hand as a pending proposal.
    reading_.erase(identity);
    parts_.pending.add(PendingProposal { *proposal, folderID });
    parts_.processingName.set(std::nullopt);
}

void NewFileRoad::renameAutomatically(const Proposal& proposal)
{
    const auto outcome = parts_.journal.commitRename(proposal, proposal.baseName, true, std::nullopt);
    // A failed or unchanged commit has said all there is to say (or nothing at all).
    if (outcome.kind == RenameJournal::CommitOutcome::Kind::committed && outcome.record
        && parts_.settings.notifyAutomatic())
        parts_.notifier.notifyRenamed(*outcome.record);
}

} // namespace lumaro
