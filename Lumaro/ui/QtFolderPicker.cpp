#include "ui/QtFolderPicker.h"

#include <QDir>
#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace lumaro {

std::filesystem::path QtFolderPicker::startFolder(const std::optional<std::filesystem::path>& startingAt)
{
    std::error_code error;
    if (startingAt && std::filesystem::is_directory(*startingAt, error))
        return *startingAt;
    // Qt's own default is the working directory, which for an application started from a menu
    // or at login is anywhere; the user's home is where their folders are.
    return std::filesystem::path(QDir::homePath().toStdString());
}

std::unique_ptr<QFileDialog> QtFolderPicker::makeDialog(
    const std::optional<std::filesystem::path>& startingAt) const
{
    // An instance rather than getExistingDirectory, which offers no way to name the accept button.
    auto dialog = std::make_unique<QFileDialog>(parent_, QString::fromStdString(message()));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(prompt()));
    dialog->setDirectory(QString::fromStdString(startFolder(startingAt).string()));
    return dialog;
}

std::optional<std::filesystem::path> QtFolderPicker::chooseFolder(
    const std::optional<std::filesystem::path>& startingAt)
{
    const std::unique_ptr<QFileDialog> dialog = makeDialog(startingAt);
    // A tray utility has no window in front when the user asks for the panel: bring it forward.
    QTimer::singleShot(0, dialog.get(), [shown = dialog.get()] {
        shown->raise();
        shown->activateWindow();
    });
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.size() != 1 || chosen.constFirst().isEmpty())
        return std::nullopt;
    return std::filesystem::path(chosen.constFirst().toStdString());
}

} // namespace lumaro
