/*
 * Sorts the contents of a folder into files to analyse, files left aside and counts. sortedEntries
 * reads the folder, without entering subfolders, and puts the names in natural order; of() then
 * takes each entry through the eligibility check, and the paths it keeps stay in that order. A
 * folder that cannot be read to the end gives an empty listing, just as an empty folder does.
 */
#include "model/BatchListing.h"

#include "files/FileEligibility.h"
#include "files/FileNameParts.h"
#include "files/ProcessedMarker.h"
#include "naming/GenericNameDetector.h"
#include "text/NaturalOrder.h"

#include <algorithm>
#include <system_error>

namespace lumaro {

std::vector<BatchListing::Entry> BatchListing::sortedEntries(const std::filesystem::path& folder)
{
    std::vector<Entry> entries;
    std::error_code error;
    std::filesystem::directory_iterator iterator(folder, error);
    if (error)
        return {};
    for (const auto end = std::filesystem::directory_iterator(); iterator != end; iterator.increment(error)) {
        if (error)
            return {};
        // The entry's own type, as the listing gave it; a link is not followed.
        std::error_code typeError;
        const auto type = iterator->symlink_status(typeError).type();
        // When the type cannot be read, the entry is kept but not taken for a directory.
        entries.push_back({ iterator->path(), !typeError && type == std::filesystem::file_type::directory });
    }
    // A failed increment turns the iterator into the end iterator and so leaves the loop; this
    // test keeps a partial list from passing for a whole one.
    if (error)
        return {};
    // File names are sorted once: the collator works on the names, not on whole paths.
    std::vector<std::pair<std::string, std::size_t>> names;
    names.reserve(entries.size());
    for (std::size_t index = 0; index < entries.size(); ++index)
        names.emplace_back(entries[index].url.filename().string(), index);
    std::stable_sort(names.begin(), names.end(),
        [](const auto& a, const auto& b) { return text::naturalLess(a.first, b.first); });
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    // Each index occurs once, so no entry is moved from twice.
    for (const auto& [name, index] : names)
        sorted.push_back(std::move(entries[index]));
    return sorted;
}

BatchListing BatchListing::of(const std::filesystem::path& folder, bool genericOnly)
{
    BatchListing listing;
    // The name and date tests of the new-file road never apply to files already there.
    const FileEligibility::Options options { false, std::nullopt };
    for (auto& entry : sortedEntries(folder)) {
        const auto rejection = FileEligibility::check(entry.url, options);
        if (!rejection) {
            // Without genericOnly the name is not examined and every eligible file becomes a
            // candidate.
            if (genericOnly && !GenericNameDetector::isGeneric(FileNameParts::baseName(entry.url)))
                listing.wellNamed.push_back(std::move(entry.url));
            else
                listing.candidates.push_back(std::move(entry.url));
            continue;
        }
        switch (*rejection) {
        case FileEligibility::Rejection::notRegularFile:
            // A link to a directory is not counted, because isDirectory describes the link itself.
            if (entry.isDirectory)
                ++listing.subfolders;
            break;
        case FileEligibility::Rejection::processed: {
            const auto marker = ProcessedMarker::read(entry.url);
            // A marker that cannot be read falls to the other branch and counts as already done.
            if (marker && marker->state == ProcessedMarker::State::skipped)
                listing.noTitleBefore.push_back(std::move(entry.url));
            else
                ++listing.alreadyDone;
            break;
        }
        case FileEligibility::Rejection::notLocal:
            ++listing.notLocal;
            break;
        default:
            // Missing, hidden, temporary, unsupported, locked: counted nowhere.
            break;
        }
    }
    return listing;
}

} // namespace lumaro
