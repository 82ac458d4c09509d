// The folder panel of the desktop: a folder-only QFileDialog whose accept button reads
// "Surveiller" and whose title is the line asking for a folder.
#pragma once

#include "platform/FolderPicker.h"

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

private:
    QWidget* parent_;
};

} // namespace lumaro
