/*
 * Makes a folder on disk and stores a watched-folder record for it, its added date put back by the
 * given age, then saves at once so the next reader of the store finds it.
 */
#include "ScreenSeed.h"

#include "platform/FolderBookmark.h"
#include "store/WatchedFolder.h"

namespace lumaro::screens {

void addFolder(ScreenSeed& seed, const std::filesystem::path& folder, SeededFolder options)
{
    std::filesystem::create_directories(folder);
    auto watched = std::make_shared<WatchedFolder>(folder, FolderBookmark::create(folder).encode());
    watched->setAddedAt(std::chrono::system_clock::now() - options.age);
    watched->setAutomatic(options.automatic);
    watched->setEnabled(options.enabled);
    seed.context.insert(watched);
    seed.context.save();
}

} // namespace lumaro::screens
