#include "ui/QtFolderPicker.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace lumaro {

std::optional<std::filesystem::path> QtFolderPicker::chooseFolder(
    const std::optional<std::filesystem::path>& startingAt)
{
    // An instance rather than getExistingDirectory, which offers no way to name the accept button.
    QFileDialog dialog(parent_, QString::fromStdString(message()));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(prompt()));
    if (startingAt)
        dialog.setDirectory(QString::fromStdString(startingAt->string()));
    // A tray utility has no window in front when the user asks for the panel: bring it forward.
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.raise();
        dialog.activateWindow();
    });
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.size() != 1 || chosen.constFirst().isEmpty())
        return std::nullopt;
    return std::filesystem::path(chosen.constFirst().toStdString());
}

} // namespace lumaro
