/*
 * Turns a folder's stored bookmark into its present path and brings the record up to date. The
 * awaited and the blocking route differ only in where the search runs: both end in settle, which
 * alone changes the record and asks the store to save. The lookup by path and the two scope
 * functions serve the withFolderScope template in the header.
 */
#include "model/FolderAccess.h"

#include "model/OffMainThread.h"
#include "platform/FolderHolding.h"

namespace lumaro {

FolderAccess::FolderAccess(StoreAccess& store)
    : store_(store)
{
}

QCoro::Task<std::optional<std::filesystem::path>> FolderAccess::resolveBookmark(
    std::shared_ptr<WatchedFolder> folder)
{
    std::optional<FolderBookmark> bookmark;
    try {
        bookmark = FolderBookmark::decode(folder->bookmark());
    } catch (const BookmarkError&) {
        co_return std::nullopt;
    }
    // The environment is read here, on the main thread; the search touches only the disk.
    auto resolve = [bookmark = std::move(*bookmark), home = FolderBookmark::homeFolder()] {
        return bookmark.resolve(home);
    };
    // Taken before the suspension: settle needs store_, so the watch is tested first on resuming,
    // and a record deleted during the search must not be written to.
    const Lifetime::Watch watch = lifetime_.watch();
    QCoro::Task<std::optional<FolderBookmark::Resolution>> resolving = offMainThread(std::move(resolve));
    const std::optional<FolderBookmark::Resolution> resolution = co_await std::move(resolving);
    if (!watch.alive() || folder->isDeleted())
        co_return std::nullopt;
    co_return settle(*folder, resolution);
}

std::optional<std::filesystem::path> FolderAccess::resolveBookmarkNow(WatchedFolder& folder)
{
    try {
        return settle(folder, FolderBookmark::decode(folder.bookmark()).resolve());
    } catch (const BookmarkError&) {
        return std::nullopt;
    }
}

std::optional<std::filesystem::path> FolderAccess::settle(
    WatchedFolder& folder, const std::optional<FolderBookmark::Resolution>& resolution)
{
    if (!resolution)
        return std::nullopt;
    if (resolution->renewed)
        folder.setBookmark(*resolution->renewed);
    folder.setPath(resolution->path.string());
    // Saves for any unsaved change the record reports, including one made before this call.
    if (folder.hasChanges())
        store_.save();
    return resolution->path;
}

std::shared_ptr<WatchedFolder> FolderAccess::folderHolding(const std::string& folderPath)
{
    const auto folders = store_.fetchFolders();
    std::vector<std::string> paths;
    paths.reserve(folders.size());
    for (const auto& folder : folders)
        paths.push_back(folder->path());
    // The paths were copied in the order of folders, so an index into one fits the other: index 1
    // returns folders[1]. With no folders the list is empty, and no match gives null.
    const auto index = firstFolderHolding(paths, folderPath);
    return index ? folders[*index] : nullptr;
}

bool FolderAccess::openFolderScope(const std::filesystem::path& folder)
{
    return FolderBookmark::startAccessing(folder);
}

void FolderAccess::closeFolderScope(const std::filesystem::path& folder)
{
    FolderBookmark::stopAccessing(folder);
}

} // namespace lumaro
