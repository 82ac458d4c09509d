#include "platform/FileDates.h"

#include "platform/FileOperations.h"

namespace lumaro::FileDates {

std::optional<std::chrono::system_clock::time_point> date(const std::filesystem::path& file)
{
    FileStatus status;
    if (FileOperations::system().status(file, status) != 0)
        return std::nullopt;
    return status.bornOrModified().timePoint();
}

} // namespace lumaro::FileDates
