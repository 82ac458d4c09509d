/*
 * Asks statx for a file's times, by path or by open descriptor, and converts the chosen one to a
 * system_clock time point.
 */
#include "platform/FileDates.h"

#include "platform/FileOperations.h"
#include "platform/ReadOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace lumaro::FileDates {

std::optional<std::chrono::system_clock::time_point> date(const std::filesystem::path& file)
{
    FileStatus status;
    if (FileOperations::system().status(file, status) != 0)
        return std::nullopt;
    return status.bornOrModified().timePoint();
}

std::optional<std::chrono::system_clock::time_point> date(const ReadOnlyFile& file)
{
    struct statx sx {};
    if (::statx(file.descriptor(), "", AT_EMPTY_PATH, STATX_MTIME | STATX_BTIME, &sx) != 0)
        return std::nullopt;
    // stx_btime holds a real value only when its mask bit is set; unchecked, a missing birth time
    // would read as 1970.
    const auto& when = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
    return FileTime { when.tv_sec, when.tv_nsec }.timePoint();
}

} // namespace lumaro::FileDates
