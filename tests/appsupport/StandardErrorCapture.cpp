/*
 * Points descriptor 2 at an in-memory file and keeps a duplicate of the old target to put back.
 * Both text() and the destructor go through restore(), which acts only while that duplicate is
 * open.
 */
#include "appsupport/StandardErrorCapture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace lumaro::testing {

StandardErrorCapture::StandardErrorCapture()
{
    // Sends text already buffered to the old target, so it does not end up in the capture.
    std::fflush(stderr);
    capture_ = ::memfd_create("stderr-capture", MFD_CLOEXEC);
    saved_ = ::dup(STDERR_FILENO);
    if (capture_ < 0 || saved_ < 0 || ::dup2(capture_, STDERR_FILENO) < 0) {
        throw std::system_error(errno, std::generic_category(), "capturing standard error");
    }
}

StandardErrorCapture::~StandardErrorCapture()
{
    restore();
    if (capture_ >= 0) {
        ::close(capture_);
    }
}

void StandardErrorCapture::restore()
{
    if (saved_ < 0) {
        return;
    }
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
}

std::string StandardErrorCapture::text()
{
    restore();
    std::string written;
    char buffer[4096];
    // Reads by explicit offset, because writes through descriptor 2 moved the file position that
    // both descriptors share.
    for (off_t offset = 0;;) {
        const auto count = ::pread(capture_, buffer, sizeof buffer, offset);
        if (count <= 0) {
            break;
        }
        written.append(buffer, static_cast<std::size_t>(count));
        offset += count;
    }
    return written;
}

} // namespace lumaro::testing
