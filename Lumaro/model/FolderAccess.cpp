#include "model/FolderAccess.h"

#include "platform/FolderBookmark.h"
#include "platform/FolderHolding.h"

namespace lumaro {

FolderAccess::FolderAccess(StoreAccess& store)
    : store_(store)
{
}

std::optional<std::filesystem::path> FolderAccess::resolveBookmark(WatchedFolder& folder)
{
    std::optional<FolderBookmark::Resolution> resolution;
    try {
        resolution = FolderBookmark::decode(folder.bookmark()).resolve();
    } catch (const BookmarkError&) {
        return std::nullopt;
    }
    if (!resolution)
        return std::nullopt;
    if (resolution->renewed)
        folder.setBookmark(*resolution->renewed);
    folder.setPath(resolution->path.string());
    if (folder.hasChanges())
        store_.save();
    return resolution->path;
}

std::optional<std::filesystem::path> FolderAccess::openFolderScope(const std::string& folderPath)
{
    const auto folders = store_.fetchFolders();
    std::vector<std::string> paths;
    paths.reserve(folders.size());
    for (const auto& folder : folders)
        paths.push_back(folder->path());
    const auto index = firstFolderHolding(paths, folderPath);
    if (!index)
        return std::nullopt;
    const auto url = resolveBookmark(*folders[*index]);
    if (!url || !FolderBookmark::startAccessing(*url))
        return std::nullopt;
    return url;
}

void FolderAccess::closeFolderScope(const std::filesystem::path& folder)
{
    FolderBookmark::stopAccessing(folder);
}

} // namespace lumaro
