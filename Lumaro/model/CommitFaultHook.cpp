#include "model/CommitFaultHook.h"

#include <cstdlib>
#include <unistd.h>

namespace lumaro {

std::optional<CommitStep> commitStepNamed(std::string_view name)
{
    if (name == "after-pending-save")
        return CommitStep::afterPendingSave;
    if (name == "after-rename")
        return CommitStep::afterRename;
    if (name == "after-final-save")
        return CommitStep::afterFinalSave;
    return std::nullopt;
}

void reachCommitStep(CommitStep step)
{
    static const std::optional<CommitStep> abortAt = [] {
        const char* value = std::getenv("LUMARO_TEST_ABORT_AT");
        return value ? commitStepNamed(value) : std::nullopt;
    }();
    // _exit, not exit: no destructor, no flush, no atexit handler may tidy anything up.
    if (abortAt == step)
        ::_exit(commitFaultExitStatus);
}

} // namespace lumaro
