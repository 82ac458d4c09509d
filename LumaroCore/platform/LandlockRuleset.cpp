/*
 * Builds one Landlock ruleset for the ABI the kernel reports and applies it to the calling thread.
 * A right the ruleset handles is denied unless a rule grants it, so restrictCallingThread first
 * declares the rights, then has allowBeneath add the grants for the root, /dev/null and the
 * optional folder, and enforces the result last. Failed system calls after the version query
 * become ConfinementError with the errno text.
 */
#include "platform/LandlockRuleset.h"

#include "platform/OwnedDescriptor.h"
#include "platform/ReaderConfinement.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace lumaro {

namespace {

// The kernel's interface, spelled out here: the distribution's headers stop at ABI 2.
constexpr unsigned createRulesetVersion = 1U << 0;
constexpr int rulePathBeneath = 1;

constexpr std::uint64_t execute = 1ULL << 0;
constexpr std::uint64_t writeFile = 1ULL << 1;
constexpr std::uint64_t readFile = 1ULL << 2;
constexpr std::uint64_t readDir = 1ULL << 3;
// Sets bits 0 to 12, thirteen rights in all; refer, at bit 13, is the first one left out.
constexpr std::uint64_t everyAbi1Access = (1ULL << 13) - 1; // up to making symbolic links
constexpr std::uint64_t refer = 1ULL << 13; // ABI 2
constexpr std::uint64_t truncate = 1ULL << 14; // ABI 3
constexpr std::uint64_t ioctlDev = 1ULL << 15; // ABI 5
constexpr std::uint64_t bindTcp = 1ULL << 0; // ABI 4
constexpr std::uint64_t connectTcp = 1ULL << 1; // ABI 4
constexpr std::uint64_t scopeAbstractUnixSocket = 1ULL << 0; // ABI 6
constexpr std::uint64_t scopeSignal = 1ULL << 1; // ABI 6

// The newest layout; older kernels take it whole as long as the fields they lack are zero.
struct RulesetAttributes {
    std::uint64_t handledAccessFs = 0;
    std::uint64_t handledAccessNet = 0;
    std::uint64_t scoped = 0;
};

// Packed to the kernel's 12-byte layout; ordinary alignment would pad the structure to 16 bytes.
struct __attribute__((packed)) PathBeneathAttributes {
    std::uint64_t allowedAccess = 0;
    std::int32_t parentFd = -1;
};

// The kernel refuses a ruleset with rights it does not know, so each bit is added only from the
// ABI that brought it. ABI 3 gives bits 0 to 14, and ABI 4 gives the same because it added only
// network rights.
std::uint64_t fileSystemAccesses(int abi)
{
    std::uint64_t handled = everyAbi1Access;
    if (abi >= 2)
        handled |= refer;
    if (abi >= 3)
        handled |= truncate;
    if (abi >= 5)
        handled |= ioctlDev;
    return handled;
}

// What a rule on a file, not a folder, may grant.
constexpr std::uint64_t fileAccesses = execute | writeFile | readFile | truncate | ioctlDev;

// The access must be a subset of the rights the ruleset handles, and for a file it may hold no
// folder rights, or the kernel rejects the rule.
void allowBeneath(int ruleset, const std::filesystem::path& path, std::uint64_t access, bool isFile)
{
    // O_PATH yields a handle that names the place without opening its content. O_DIRECTORY makes
    // the call fail when a folder was expected and something else is there.
    const OwnedDescriptor target(::open(path.c_str(), O_PATH | O_CLOEXEC | (isFile ? 0 : O_DIRECTORY)));
    if (!target.valid())
        throw ConfinementError(
            "cannot open " + path.string() + " for the Landlock ruleset: " + std::strerror(errno));
    PathBeneathAttributes rule;
    rule.allowedAccess = access;
    rule.parentFd = target.get();
    if (::syscall(SYS_landlock_add_rule, ruleset, rulePathBeneath, &rule, 0) != 0)
        throw ConfinementError(
            "cannot add the Landlock rule for " + path.string() + ": " + std::strerror(errno));
}

} // namespace

int LandlockRuleset::abi()
{
    // A null structure of size zero with this flag asks for the ABI version and creates no
    // ruleset. An error returns -1, which becomes 0 below.
    const long version = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, createRulesetVersion);
    return version > 0 ? static_cast<int>(version) : 0;
}

void LandlockRuleset::restrictCallingThread(const std::optional<std::filesystem::path>& writableFolder)
{
    const int version = abi();
    if (version == 0)
        return;
    const std::uint64_t handled = fileSystemAccesses(version);
    RulesetAttributes attributes;
    attributes.handledAccessFs = handled;
    // Sockets are already refused by the system-call filter; this holds even if one came in.
    if (version >= 4)
        attributes.handledAccessNet = bindTcp | connectTcp;
    if (version >= 6)
        attributes.scoped = scopeAbstractUnixSocket | scopeSignal;
    const OwnedDescriptor ruleset(
        static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0)));
    if (!ruleset.valid())
        throw ConfinementError(std::string("cannot create the Landlock ruleset: ") + std::strerror(errno));
    // Handled rights other than these three, such as writing and creating, stay denied everywhere
    // that no further rule covers.
    allowBeneath(ruleset.get(), "/", execute | readFile | readDir, false);
    // Masking with handled keeps out rights an older kernel lacks, and fileAccesses keeps out
    // folder rights. On ABI 1 this leaves just writeFile and readFile.
    allowBeneath(ruleset.get(), "/dev/null", handled & fileAccesses & ~execute, true);
    if (writableFolder)
        allowBeneath(ruleset.get(), *writableFolder, handled, false);
    if (::syscall(SYS_landlock_restrict_self, ruleset.get(), 0) != 0)
        throw ConfinementError(
            std::string("cannot restrict the worker with Landlock: ") + std::strerror(errno));
}

} // namespace lumaro
