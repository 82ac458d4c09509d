// The real file-system calls with hooks that replace one call where a test needs a state
// this machine cannot produce on demand. A hook that returns nothing lets the real call run.
#pragma once

#include "platform/FileOperations.h"

#include <atomic>
#include <functional>
#include <optional>

namespace lumaro::testing {

class FakeFileOperations : public FileOperations {
public:
    using Path = std::filesystem::path;
    std::function<std::optional<int>(const Path&, FileStatus&)> onStatus;
    std::function<std::optional<int>(const Path&, const Path&)> onRename;
    std::function<std::optional<int>(const Path&)> onUnlink;
    std::function<std::optional<int>(const Path&)> onSetAttribute;
    std::function<bool()> listingFails;
    mutable std::atomic<int> listings = 0;
    mutable int renames = 0;
    mutable int links = 0;

    int status(const Path& path, FileStatus& out) const override
    {
        if (onStatus)
            if (auto result = onStatus(path, out))
                return *result;
        return FileOperations::status(path, out);
    }
    int renameNoReplace(const Path& from, const Path& to) const override
    {
        ++renames;
        if (onRename)
            if (auto result = onRename(from, to))
                return *result;
        return FileOperations::renameNoReplace(from, to);
    }
    int link(const Path& from, const Path& to) const override
    {
        ++links;
        return FileOperations::link(from, to);
    }
    int unlink(const Path& path) const override
    {
        if (onUnlink)
            if (auto result = onUnlink(path))
                return *result;
        return FileOperations::unlink(path);
    }
    int setAttribute(const Path& path, const char* name, const void* value, std::size_t size) const override
    {
        if (onSetAttribute)
            if (auto result = onSetAttribute(path))
                return *result;
        return FileOperations::setAttribute(path, name, value, size);
    }
    // The same hook: a volume without user attributes refuses both kinds of write.
    int setAttributeOnFile(const Path& path, std::uint64_t device, std::uint64_t inode, const char* name,
        const void* value, std::size_t size) const override
    {
        if (onSetAttribute)
            if (auto result = onSetAttribute(path))
                return *result;
        return FileOperations::setAttributeOnFile(path, device, inode, name, value, size);
    }
    std::optional<std::vector<std::string>> list(const Path& folder) const override
    {
        // Counted once the outcome is settled, so a test that waits for the count and then
        // changes listingFails cannot reach the listing it waited for.
        const bool fails = listingFails && listingFails();
        ++listings;
        if (fails)
            return std::nullopt;
        return FileOperations::list(folder);
    }
};

} // namespace lumaro::testing
