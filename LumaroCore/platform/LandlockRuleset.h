// The reading worker's file-system and scope confinement through Landlock: read and execute
// everywhere, write only /dev/null and one private folder; where the kernel has them, no TCP
// and no signal or abstract Unix socket reaching outside the worker's own processes. Landlock
// also keeps the confined processes from tracing, and so from /proc/<pid>/mem, processes
// outside their domain. The ruleset is chosen from the ABI the running kernel reports.
#pragma once

#include <filesystem>
#include <optional>

namespace lumaro {

struct LandlockRuleset {
    // The Landlock ABI of the running kernel; 0 when it has none (too old, or not enabled).
    [[nodiscard]] static int abi();

    // Restricts the calling thread and everything it starts from then on; no_new_privs must be
    // set. Throws ConfinementError when the kernel has Landlock but refuses the ruleset; does
    // nothing where abi() is 0.
    static void restrictCallingThread(const std::optional<std::filesystem::path>& writableFolder);
};

} // namespace lumaro
