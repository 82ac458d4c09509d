// A fault hook for tests: LUMARO_TEST_ABORT_AT, read once from the environment, names one
// step of a commit ("after-pending-save", "after-rename" or "after-final-save") at which the
// process ends at once with _exit, as a crash or a power cut would end it. This is how a test
// proves that the next start settles every record such a run leaves behind. Unset, or any
// other value, and nothing ever happens.
#pragma once

#include <optional>
#include <string_view>

namespace lumaro {

enum class CommitStep { afterPendingSave, afterRename, afterFinalSave };

// The exit status of a process ended by the hook, so a test can tell it from a real failure.
inline constexpr int commitFaultExitStatus = 86;

// The step a value of LUMARO_TEST_ABORT_AT names; nothing for any other value.
[[nodiscard]] std::optional<CommitStep> commitStepNamed(std::string_view name);

// Ends the process here when the environment named this step.
void reachCommitStep(CommitStep step);

} // namespace lumaro
