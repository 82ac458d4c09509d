/*
 * Remembers a folder by its path together with its device and inode, so it can be found again
 * after being renamed or moved nearby. create() takes the identity, encode() and decode() carry it
 * through a byte blob, and resolve() looks for it at the old path, then among the entries of the
 * old parent, then in the home folder and one level below. A folder moved elsewhere is not found,
 * nor is one copied to another file system, where its identity differs.
 */
#include "platform/FolderBookmark.h"

#include "platform/DirectoryListing.h"

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace lumaro {
namespace {

// "LMFB", then the version; integers are little-endian.
constexpr std::array<std::uint8_t, 4> blobMagic {'L', 'M', 'F', 'B'};
constexpr std::uint8_t blobVersion = 1;
// 4 + 1 + 8 + 8 + 4 = 25 bytes before the path, so a path of 10 bytes gives a blob of 35.
constexpr std::size_t blobHeader = blobMagic.size() + 1 + 8 + 8 + 4;
// A path longer than PATH_MAX cannot be opened anyway; a blob that claims one is not ours.
constexpr std::uint32_t longestPath = 4096;

// An inode number is unique only within its device, so both are compared.
struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

// The identity of the folder a path names, or nothing when it names no folder.
std::optional<FolderIdentity> folderAt(const std::filesystem::path& path, bool followLink)
{
    struct stat status {};
    // stat gives the identity of a link's target, lstat that of the link, which then fails the
    // folder test below.
    const int result = followLink ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
    if (result != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return FolderIdentity {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// The entry of a folder that is the wanted folder itself; links are not followed, so a link
// that points at it is never taken for it.
std::optional<std::filesystem::path> findAmong(const std::filesystem::path& parent, const FolderIdentity& wanted,
    std::vector<std::filesystem::path>* subfolders = nullptr)
{
    const auto names = listDirectory(parent);
    // A parent that is gone or cannot be listed counts as holding no match, so the search goes on
    // elsewhere.
    if (!names)
        return std::nullopt;
    for (const auto& name : *names) {
        const auto entry = parent / name;
        // Also empty for an entry that vanished after the listing; it is skipped like a plain
        // file.
        const auto identity = folderAt(entry, false);
        if (!identity)
            continue;
        if (*identity == wanted)
            return entry;
        // Collected during the same pass so that findInHome() need not list the home folder a
        // second time.
        if (subfolders)
            subfolders->push_back(entry);
    }
    return std::nullopt;
}

// With the home at /home/u, this reaches /home/u/a and /home/u/a/b but not /home/u/a/b/c. Direct
// entries are all tried before any subfolder is listed.
std::optional<std::filesystem::path> findInHome(const std::filesystem::path& home, const FolderIdentity& wanted)
{
    std::vector<std::filesystem::path> subfolders;
    if (auto found = findAmong(home, wanted, &subfolders))
        return found;
    for (const auto& subfolder : subfolders)
        if (auto found = findAmong(subfolder, wanted))
            return found;
    return std::nullopt;
}

void appendInteger(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    // The lowest byte goes first: 0x1234 in 4 bytes is written as 34 12 00 00.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t readInteger(const std::vector<std::uint8_t>& in, std::size_t at, int bytes)
{
    std::uint64_t value = 0;
    // Nothing is checked against the size of in, so the caller must have made sure that the bytes
    // exist. The cast comes before the shift because shifting an int by 32 or more is undefined.
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(in[at + static_cast<std::size_t>(i)]) << (8 * i);
    return value;
}

} // namespace

FolderBookmark FolderBookmark::create(const std::filesystem::path& folder)
{
    if (folder.empty() || !folder.is_absolute())
        throw BookmarkError("not an absolute folder path: " + folder.string());
    // Links are followed, so a path that is a link is kept as given, with the identity of the
    // folder it leads to.
    const auto identity = folderAt(folder, true);
    if (!identity)
        throw BookmarkError("not a folder: " + folder.string());
    return FolderBookmark {folder, identity->device, identity->inode};
}

std::optional<std::filesystem::path> FolderBookmark::homeFolder()
{
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
        return std::nullopt;
    return std::filesystem::path(home);
}

std::optional<FolderBookmark::Resolution> FolderBookmark::resolve(const std::optional<std::filesystem::path>& home) const
{
    const FolderIdentity wanted {device, inode};
    // The path alone is not enough: a different folder now standing at the old path has another
    // identity, and the search goes on. A path that names no folder gives nullopt, which never
    // equals wanted.
    if (folderAt(path, true) == wanted)
        return Resolution {path, false, std::nullopt};
    const auto parent = path.parent_path();
    // The root is its own parent, so there are no neighbours to search for it.
    auto found = parent.empty() || parent == path ? std::nullopt : findAmong(parent, wanted);
    // Tried only when the old parent gave nothing; without an absolute home this step is left out.
    if (!found && home && home->is_absolute())
        found = findInHome(*home, wanted);
    if (!found)
        return std::nullopt;
    // Found without following links, so the entry itself is the folder with this identity.
    return Resolution {*found, true, FolderBookmark {*found, device, inode}.encode()};
}

std::vector<std::uint8_t> FolderBookmark::encode() const
{
    // The path's native bytes are stored unconverted, so names that are not valid UTF-8 survive
    // the round trip.
    const std::string& bytes = path.native();
    std::vector<std::uint8_t> blob(blobMagic.begin(), blobMagic.end());
    blob.push_back(blobVersion);
    appendInteger(blob, device, 8);
    appendInteger(blob, inode, 8);
    appendInteger(blob, bytes.size(), 4);
    blob.insert(blob.end(), bytes.begin(), bytes.end());
    return blob;
}

FolderBookmark FolderBookmark::decode(const std::vector<std::uint8_t>& blob)
{
    // The size test comes first, as the reads below rely on the full header being there.
    if (blob.size() < blobHeader || !std::equal(blobMagic.begin(), blobMagic.end(), blob.begin()))
        throw BookmarkError("not a folder bookmark");
    if (blob[blobMagic.size()] != blobVersion)
        throw BookmarkError("folder bookmark of an unknown version " + std::to_string(blob[blobMagic.size()]));
    const std::size_t at = blobMagic.size() + 1;
    // The length follows the version and the two 8-byte numbers, at offset 5 + 16 = 21.
    const auto length = readInteger(blob, at + 16, 4);
    // The size must match exactly, so both a cut blob and one with extra bytes are refused. A
    // length of zero is refused too, which lets front() be called below.
    if (length == 0 || length > longestPath || blob.size() != blobHeader + length)
        throw BookmarkError("folder bookmark of a wrong length");
    std::string bytes(blob.begin() + blobHeader, blob.end());
    // A zero byte inside would cut the path short in the system calls, which would then look at
    // another folder than the one stored.
    if (bytes.front() != '/' || bytes.find('\0') != std::string::npos)
        throw BookmarkError("folder bookmark without an absolute path");
    return FolderBookmark {std::filesystem::path(std::move(bytes)), readInteger(blob, at, 8), readInteger(blob, at + 8, 8)};
}

} // namespace lumaro
