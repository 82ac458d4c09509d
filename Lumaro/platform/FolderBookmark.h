// A watched folder's bookmark: the folder's path together with its device and inode, so a
// folder that was moved or renamed while we were not looking can still be found, and a
// different folder that took its old name is never mistaken for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

namespace lumaro {

// A bookmark that cannot be made (the path names no folder) or a blob that is not one of ours.
class BookmarkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FolderBookmark {
    std::filesystem::path path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FolderBookmark&, const FolderBookmark&) = default;

    // Where the bookmarked folder is now; stale when it was found somewhere else, and then
    // renewed holds the stored form of the bookmark of its new place (the same folder, so
    // the same device and inode), for the caller to keep.
    struct Resolution {
        std::filesystem::path path;
        bool stale = false;
        std::optional<std::vector<std::uint8_t>> renewed;

        friend bool operator==(const Resolution&, const Resolution&) = default;
    };

    // The bookmark of the folder the path names now (a symbolic link to a folder is followed,
    // as the user chose the folder through it). Throws BookmarkError when it is no folder.
    [[nodiscard]] static FolderBookmark create(const std::filesystem::path& folder);

    // The folder's current place: its path when that still names the same folder; else the
    // entry with the same device and inode among the old parent folder's entries, then among
    // the home folder's entries to depth 2 (stale); else nothing. It may list a few hundred
    // folders, so the application runs it off its main thread: it touches only the disk and
    // its arguments, and gives everything back as a value.
    [[nodiscard]] std::optional<Resolution> resolve(const std::optional<std::filesystem::path>& home) const;
    // The same with homeFolder(), read here: on the main thread, or where nothing changes the
    // environment meanwhile.
    [[nodiscard]] std::optional<Resolution> resolve() const { return resolve(homeFolder()); }
    // $HOME when it is an absolute path; nothing otherwise.
    [[nodiscard]] static std::optional<std::filesystem::path> homeFolder();

    // The stored form: a small versioned encoding of our own.
    [[nodiscard]] std::vector<std::uint8_t> encode() const;
    // Throws BookmarkError for anything encode did not write.
    [[nodiscard]] static FolderBookmark decode(const std::vector<std::uint8_t>& blob);

    // There is no sandbox on this system: access to a resolved folder is always open, so
    // starting it succeeds and stopping it does nothing.
    [[nodiscard]] static bool startAccessing(const std::filesystem::path& /*folder*/) { return true; }
    static void stopAccessing(const std::filesystem::path& /*folder*/) {}
};

} // namespace lumaro
