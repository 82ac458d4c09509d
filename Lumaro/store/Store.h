// The application's persistent store: the rename history and the watched folders, in one
// SQLite file ($XDG_DATA_HOME/lumaro/lumaro.sqlite, else ~/.local/share/lumaro/), used
// through its one main context on the main thread.
//
//     Store store;                                  // throws StoreError
//     MainContext& context = store.mainContext();
//     auto folder = std::make_shared<WatchedFolder>(url, bookmark);
//     context.insert(folder);
//     context.save();                               // throws StoreError
//     LiveFolders folders(context);                 // follows every save of folders
//
// Only one Store may be open on a file at a time, in this process or another: the second
// open fails with a StoreError saying that another instance uses the database.
#pragma once

#include "store/LiveQuery.h"
#include "store/MainContext.h"
#include "store/StoreError.h"

#include <filesystem>
#include <memory>

namespace lumaro {

class Store {
public:
    // Opens the store at `databaseFile`, creating it (and its folders, mode 0700) when
    // missing. Throws StoreError when it cannot be opened with the two tables' columns, or
    // when another Store holds it.
    explicit Store(const std::filesystem::path& databaseFile = defaultLocation());

    // $XDG_DATA_HOME/lumaro/lumaro.sqlite; $HOME/.local/share/lumaro/lumaro.sqlite when
    // XDG_DATA_HOME is unset, empty or relative.
    [[nodiscard]] static std::filesystem::path defaultLocation();

    [[nodiscard]] MainContext& mainContext() { return *context_; }

private:
    std::unique_ptr<MainContext> context_;
};

} // namespace lumaro
