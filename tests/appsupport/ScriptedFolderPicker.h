// A folder picker that answers as the test says, in order, and remembers where each panel
// would have opened. Once its answers are used up, every panel is cancelled.
#pragma once

#include "platform/FolderPicker.h"

#include <deque>
#include <vector>

namespace lumaro::testing {

class ScriptedFolderPicker final : public FolderPicker {
public:
    // The next panel's outcome: a folder, or nothing for a cancelled panel.
    void answer(std::optional<std::filesystem::path> folder) { answers_.push_back(std::move(folder)); }

    [[nodiscard]] std::optional<std::filesystem::path> chooseFolder(
        const std::optional<std::filesystem::path>& startingAt) override;

    // Where each panel opened so far, in order.
    [[nodiscard]] const std::vector<std::optional<std::filesystem::path>>& openedAt() const { return openedAt_; }

private:
    std::deque<std::optional<std::filesystem::path>> answers_;
    std::vector<std::optional<std::filesystem::path>> openedAt_;
};

} // namespace lumaro::testing
