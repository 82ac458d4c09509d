// The analysis of the files already in a watched folder: the listing sorted off the main
// thread, then one job per candidate on the coordinator's queue, each giving an item, a "skipped" marker or a
// count. A batch job has none of the new-file road's pause, folder or stability checks.
#include "model/BatchOperations.h"

#include "files/FileEligibility.h"
#include "files/FileNameParts.h"
#include "files/ProcessedMarker.h"
#include "model/BatchListing.h"
#include "model/OffMainThread.h"
#include "platform/FolderBookmark.h"
#include "text/Localization.h"

#include <QPointer>

#include <chrono>
#include <exception>

namespace lumaro {
namespace {

// Whether a batch job reads its file: an eligible one always; with retry, also one left
// aside only because an earlier pass found no title for it.
bool toBeAnalysed(const std::filesystem::path& url, bool retry)
{
    const auto rejection = FileEligibility::check(url, FileEligibility::Options { false, std::nullopt });
    if (!rejection)
        return true;
    if (!retry || *rejection != FileEligibility::Rejection::processed)
        return false;
    const auto marker = ProcessedMarker::read(url);
    return marker && marker->state == ProcessedMarker::State::skipped;
}

void countAnalysed(Batch& batch) { batch.setAnalysed(batch.analysed() + 1); }

} // namespace

BatchOperations::BatchOperations(Parts parts)
    : parts_(std::move(parts))
{
}

void BatchOperations::analyseExisting(std::shared_ptr<WatchedFolder> folder)
{
    // A batch, running or finished, stays until it is closed.
    if (get() || listingFolder_)
        return;
    listingFolder_ = true;
    listing_.emplace(list(std::move(folder), parts_.settings.genericOnly()));
}

QCoro::Task<> BatchOperations::list(std::shared_ptr<WatchedFolder> folder, bool genericOnly)
{
    const QPointer<BatchOperations> self(this);
    // The bookmark's resolution may list the home folder: off the main thread too.
    QCoro::Task<std::optional<std::filesystem::path>> resolving = parts_.access.resolveBookmark(folder);
    const std::optional<std::filesystem::path> url = co_await std::move(resolving);
    if (!self)
        co_return;
    if (!url) {
        listingFolder_ = false;
        parts_.lastError.report(
            text::localizedWith("Accès perdu à « %1 ». Ajoutez-le à nouveau.", { folder->displayName() }));
        co_return;
    }
    // A refused access does not stop the analysis; closing the batch then ends nothing.
    const bool access = FolderBookmark::startAccessing(*url);
    auto batch = std::make_shared<Batch>(folder->displayName(), *url, access);
    // A folder of thousands of entries takes a while to list, sort and test.
    auto read = [folder = batch->url(), genericOnly] { return BatchListing::of(folder, genericOnly); };
    BatchListing listing;
    try {
        QCoro::Task<BatchListing> listed = offMainThread(std::move(read));
        listing = co_await std::move(listed);
    } catch (const std::exception& error) {
        // As a folder that cannot be listed: an empty batch.
        if (self)
            parts_.logger.analysisFailed(batch->url().string(), error.what());
    }
    if (!self)
        co_return;
    listingFolder_ = false;
    show(batch, std::move(listing));
}

void BatchOperations::show(const std::shared_ptr<Batch>& batch, BatchListing listing)
{
    batch->setSubfolders(listing.subfolders);
    batch->setAlreadyDone(listing.alreadyDone);
    batch->setNotLocal(listing.notLocal);
    batch->setNoTitleBefore(std::move(listing.noTitleBefore));
    batch->setWellNamed(std::move(listing.wellNamed));
    // The windows see the batch with every count already complete.
    set(batch);
    enqueue(std::move(listing.candidates), batch, false);
}

void BatchOperations::enqueue(
    std::vector<std::filesystem::path> urls, const std::shared_ptr<Batch>& batch, bool retry)
{
    batch->setCancelled(false);
    batch->setTotal(batch->total() + static_cast<std::int64_t>(urls.size()));
    for (auto& url : urls)
        parts_.enqueue(Job::existing(std::move(url), batch, retry));
}

void BatchOperations::analyseAlso(bool wellNamed)
{
    if (!get())
        return;
    const std::shared_ptr<Batch> batch = get();
    std::vector<std::filesystem::path> taken = wellNamed ? batch->wellNamed() : batch->noTitleBefore();
    if (wellNamed)
        batch->setWellNamed({});
    else
        batch->setNoTitleBefore({});
    // Well-named files were eligible when the folder was sorted; the others carry a marker.
    enqueue(std::move(taken), batch, !wellNamed);
}

QCoro::Task<> BatchOperations::process(
    std::filesystem::path url, std::shared_ptr<Batch> batch, bool retry, std::stop_token stop)
{
    const QPointer<BatchOperations> self(this);
    if (batch->cancelled() || !toBeAnalysed(url, retry)) {
        countAnalysed(*batch);
        co_return;
    }
    const std::optional<FileIdentity> identity = FileIdentity::of(url);
    // A new file of a watched folder being read or waiting for the user is left to its road.
    if (!identity || parts_.isInFlight(*identity)) {
        countAnalysed(*batch);
        co_return;
    }
    const std::string name = FileNameParts::name(url);
    parts_.processingName.set(name);
    parts_.logger.analysing(name);

    QCoro::Task<FileReading::Reading> reading = parts_.reading.read(url, stop);
    const FileReading::Reading read = co_await std::move(reading);
    if (!self || stop.stop_requested())
        co_return;
    const std::optional<PipelineOutcome>& outcome = read.outcome;
    // Not tested for cancellation again: a job already reading when the batch was stopped
    // still brings its item or its count.
    if (!outcome) {
        // No marker: a later analysis or retry takes the file up again.
        parts_.logger.analysisFailed(name, read.failure);
        batch->setNoTitle(batch->noTitle() + 1);
    } else if (const Proposal* proposal = outcome->asProposal()) {
        parts_.logger.existingProposal(proposal->confidence, proposal->fileName());
        // No marker yet: the file is marked when it is renamed, so a later analysis proposes
        // it again.
        batch->appendItem(BatchItem::make(*proposal, parts_.settings.autoThreshold()));
    } else {
        parts_.logger.analysisWithoutProposal(name);
        // Only on the file that was read; a failed write still counts the file.
        ProcessedMarker::writeIfSameFile(
            url, *identity, ProcessedMarker::State::skipped, name, std::chrono::system_clock::now());
        batch->setNoTitle(batch->noTitle() + 1);
    }
    parts_.processingName.set(std::nullopt);
    countAnalysed(*batch);
}

void BatchOperations::stop()
{
    if (get())
        get()->setCancelled(true);
}

void BatchOperations::close()
{
    if (!get())
        return;
    // Jobs of the closed batch still queued are counted into it, unseen.
    get()->setCancelled(true);
    if (get()->access())
        FolderBookmark::stopAccessing(get()->url());
    set(nullptr);
}

} // namespace lumaro
