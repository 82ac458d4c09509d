/*
 * Settles pending records by looking for each file by its identity, not by the recorded name
 * alone. A file found under a name other than its original one was renamed, so its record becomes
 * done; otherwise settleInterrupted marks it failed. The search runs within the folder's access,
 * and the changes are saved together after the loop.
 */
#include "model/RenameJournal.h"

#include "files/FileNameParts.h"
#include "files/ProcessedMarker.h"
#include "text/Localization.h"
#include "text/Unicode.h"

#include <chrono>

namespace lumaro {

QCoro::Task<> RenameJournal::recoverInterruptedRenames()
{
    // A failed read is logged by the store's access; nothing is settled then, and the next
    // start tries again.
    const std::optional<StoreAccess::Records<RenameRecord>> records
        = store_.fetchRecords(RenameRecord::rawValue(RenameRecord::Status::pending));
    if (!records)
        co_return;
    const Lifetime::Watch watch = lifetime_.watch();
    for (const auto& record : *records) {
        const std::optional<FileIdentity> identity = record->identity();
        // Without an identity no file in the folder can be tied to the record, so no search is
        // made.
        if (!identity) {
            settleInterrupted(*record);
            continue;
        }
        QCoro::Task<std::optional<std::optional<std::filesystem::path>>> locating = folders_.withFolderScope(
            record->folderPath(), [this, record, identity] { return locateFile(*record, *identity); });
        const std::optional<std::optional<std::filesystem::path>> located = co_await std::move(locating);
        // The journal may have gone during the wait; from here on its members are used again.
        if (!watch.alive())
            co_return;
        // The outer optional is empty when the search did not run, the inner one when it found
        // nothing; both become "not found".
        const std::optional<std::filesystem::path> found = located.value_or(std::nullopt);
        const std::string foundName = found ? FileNameParts::name(*found) : std::string();
        // Compared in NFC, so an "é" stored as one code point or as "e" plus a combining accent is
        // the same name and does not pass for a rename.
        if (!found || text::nfc(foundName) == text::nfc(record->originalName())) {
            settleInterrupted(*record);
            continue;
        }
        record->setNewName(foundName);
        record->setStatus(RenameRecord::Status::done);
        // The run may have ended between the rename and its marker; unmarked, the file
        // would be taken up again as new and renamed a second time.
        if (!ProcessedMarker::isMarked(*found, *files_)
            && !ProcessedMarker::writeIfSameFile(*found, *identity, ProcessedMarker::State::renamed,
                record->originalName(), std::chrono::system_clock::now(), *files_))
            unmarked_.insert(*identity);
    }
    store_.save();
}

void RenameJournal::settleInterrupted(RenameRecord& record)
{
    // Neither saves nor reports to lastError, unlike settleCommitFailure: the caller saves once
    // for all records.
    record.setNewName(record.originalName());
    record.setStatus(RenameRecord::Status::failed);
    record.setErrorMessage(text::localized("Interrompu"));
}

std::optional<std::filesystem::path> RenameJournal::locateFile(
    const RenameRecord& record, const FileIdentity& identity) const
{
    const std::filesystem::path url = record.url();
    if (FileIdentity::of(url, *files_) == identity)
        return url;
    const std::filesystem::path folder(record.folderPath());
    const auto entries = files_->list(folder);
    if (!entries)
        return std::nullopt;
    // Needed when the rename chose a numbered name the pending record does not know, or never
    // happened and the file still has its original name.
    for (const std::string& name : *entries)
        if (FileIdentity::of(folder / name, *files_) == identity)
            return folder / name;
    return std::nullopt;
}

} // namespace lumaro
