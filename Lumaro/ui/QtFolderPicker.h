// The folder panel of the desktop: a folder-only QFileDialog whose accept button reads
// "Surveiller" and whose title is the line asking for a folder. It opens in the folder asked
// for when that folder is there, else in the user's home.
#pragma once

#include "platform/FolderPicker.h"

#include <memory>

class QFileDialog;
class QWidget;

namespace lumaro {

class QtFolderPicker final : public FolderPicker {
public:
    // parent: the window the panel belongs to; none makes it a window of its own.
    explicit QtFolderPicker(QWidget* parent = nullptr)
        : parent_(parent)
    {
    }

    [[nodiscard]] std::optional<std::filesystem::path> chooseFolder(
        const std::optional<std::filesystem::path>& startingAt) override;

    // The panel for that request, set up and not shown yet.
    [[nodiscard]] std::unique_ptr<QFileDialog> makeDialog(
        const std::optional<std::filesystem::path>& startingAt) const;
    // Where the panel opens for that request.
    [[nodiscard]] static std::filesystem::path startFolder(
        const std::optional<std::filesystem::path>& startingAt);

private:
    QWidget* parent_;
};

} // namespace lumaro
