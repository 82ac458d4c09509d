/*
 * Opens a file for a reader and turns a failed open into an exception, so callers need no check of
 * their own.
 */
#include "extraction/OpenedFile.h"

#include "extraction/SummarizerError.h"

namespace lumaro {

ReadOnlyFile openedFile(const std::filesystem::path& url)
{
    auto opened = ReadOnlyFile::open(url);
    if (!opened)
        throw SummarizerError::unreadable(url);
    return std::move(*opened);
}

} // namespace lumaro
