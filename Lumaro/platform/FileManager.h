// Shows a file in the user's file manager: org.freedesktop.FileManager1.ShowItems with that
// one file, which opens its folder with the file selected; when no file manager answers on
// the session bus, the folder is opened by the caller's fallback (the desktop's default
// handler for folders), so the user still lands next to the file.
#pragma once

#include <QDBusConnection>
#include <QObject>

#include <filesystem>
#include <functional>

namespace lumaro {

class FileManager : public QObject {
    Q_OBJECT

public:
    using OpenFolder = std::function<void(const std::filesystem::path& folder)>;

    explicit FileManager(OpenFolder openFolder, QDBusConnection bus = QDBusConnection::sessionBus(),
        QObject* parent = nullptr);

    // Does not wait: the answer of the file manager, or its absence, comes later on the loop.
    void reveal(const std::filesystem::path& file);

signals:
    // After each reveal, once it is known whether the file manager took it.
    void revealed(bool byFileManager);

private:
    OpenFolder openFolder_;
    QDBusConnection bus_;
};

} // namespace lumaro
