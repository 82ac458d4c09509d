/*
 * Notes where each request would have started, then hands out the queued answers first in, first
 * out.
 */
#include "appsupport/ScriptedFolderPicker.h"

namespace lumaro::testing {

std::optional<std::filesystem::path> ScriptedFolderPicker::chooseFolder(
    const std::optional<std::filesystem::path>& startingAt)
{
    openedAt_.push_back(startingAt);
    if (answers_.empty())
        return std::nullopt;
    auto next = std::move(answers_.front());
    answers_.pop_front();
    return next;
}

} // namespace lumaro::testing
