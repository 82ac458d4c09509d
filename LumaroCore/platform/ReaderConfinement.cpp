#include "platform/ReaderConfinement.h"

#include "platform/LandlockRuleset.h"
#include "platform/ReaderSyscallFilter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace lumaro {

namespace {

// The sanitizer reserves far more address space than the limit allows; the tests cover
// limit kills with a stand-in worker instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool limitAddressSpace = false;
#else
constexpr bool limitAddressSpace = true;
#endif

// Lowers the limits; a hard limit already below the value stays as it is.
void setLimit(int resource, rlim_t soft, rlim_t hard, const char* name)
{
    rlimit current {};
    if (::getrlimit(resource, &current) == 0)
        hard = std::min(hard, current.rlim_max);
    const rlimit limit { std::min(soft, hard), hard };
    if (::setrlimit(resource, &limit) != 0)
        throw ConfinementError(std::string("cannot set ") + name + ": " + std::strerror(errno));
}

void setLimit(int resource, rlim_t value, const char* name) { setLimit(resource, value, value, name); }

// A user with capabilities (root) would pass by the limits, the signal checks and the closed
// memory of non-dumpable processes; no_new_privs keeps them from coming back on exec.
void dropCapabilities()
{
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] {};
    if (::syscall(SYS_capset, &header, none) != 0)
        throw ConfinementError(std::string("cannot drop capabilities: ") + std::strerror(errno));
}

// Landlock holds only on the thread that asks and on the threads it starts afterwards.
bool singleThreaded()
{
    std::error_code error;
    const auto tasks = std::filesystem::directory_iterator("/proc/self/task", error);
    return !error && std::distance(tasks, std::filesystem::directory_iterator {}) == 1;
}

// The private folder the client made for this worker, where it and its thumbnailers write.
std::optional<std::filesystem::path> privateTemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    struct stat info { };
    if (!folder || folder[0] != '/' || ::stat(folder, &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return std::filesystem::path(folder);
}

double cpuSecondsUsed()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

void ReaderConfinement::apply()
{
    for (const char* name : { "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR" }) {
        if (::unsetenv(name) != 0)
            throw ConfinementError(std::string("cannot clear ") + name);
    }
    if (!singleThreaded())
        throw ConfinementError("another thread runs already");
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        throw ConfinementError(std::string("cannot set no-new-privileges: ") + std::strerror(errno));
    if (limitAddressSpace)
        setLimit(RLIMIT_AS, maxAddressSpace, "RLIMIT_AS");
    setLimit(RLIMIT_NOFILE, maxDescriptors, "RLIMIT_NOFILE");
    setLimit(RLIMIT_CORE, 0, "RLIMIT_CORE");
    setLimit(RLIMIT_FSIZE, maxFileBytes, "RLIMIT_FSIZE");
    setLimit(RLIMIT_CPU, cpuSecondsPerFile, maxCpuSeconds, "RLIMIT_CPU");
    dropCapabilities();

    const pid_t client = ::getppid();
    auto listener = ReaderSyscallFilter::loadProcessBound();
    ReaderSyscallFilter::refuse({ client, ::getpgid(client) });
    LandlockRuleset::restrictCallingThread(privateTemporaryFolder());
    ReaderSyscallFilter::decideProcesses(std::move(listener), ::getsid(0), maxProcesses);
}

void ReaderConfinement::allowCpuForOneFile()
{
    const auto used = static_cast<rlim_t>(cpuSecondsUsed()) + 1;
    setLimit(RLIMIT_CPU, used + static_cast<rlim_t>(cpuSecondsPerFile), maxCpuSeconds, "RLIMIT_CPU");
}

} // namespace lumaro
