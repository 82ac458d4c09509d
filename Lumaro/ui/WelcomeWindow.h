// The window "Bienvenue dans Lumaro": what the application does, three names before and
// after, the buttons that open the folder panel on the user's desktop or download folder,
// the folders already watched, and "Terminer", which records that the welcome is done and
// closes the window. Closing it otherwise leaves it to open again at the next start.
#pragma once

#include <QStandardPaths>
#include <QWidget>

#include <filesystem>

class QLabel;
class QPushButton;

namespace lumaro {
class AppModel;
}

namespace lumaro::ui {

class WelcomeWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int fixedWidth = 480;

    explicit WelcomeWindow(AppModel& model, QWidget* parent = nullptr);

    // The user's own folder of that kind, as their desktop names it (user-dirs.dirs, which
    // may be localised: "~/Téléchargements").
    [[nodiscard]] static std::filesystem::path homeFolder(QStandardPaths::StandardLocation location);
    // The coordinator's folder panel opened on that folder; the coordinator adds what the
    // user confirms.
    void chooseHomeFolder(QStandardPaths::StandardLocation location);
    // "onboarded" set, then the window closed.
    void finish();
    // The line of watched folders, read afresh from the store, and the check mark of a
    // folder button whose folder is among them.
    void showWatchedFolders();

private:
    [[nodiscard]] QWidget* buildHeader();
    [[nodiscard]] QWidget* buildExamples();
    [[nodiscard]] QWidget* buildFeatures();
    [[nodiscard]] QWidget* buildButtons();
    void fitHeight();

    [[nodiscard]] QWidget* buildWatched();

    AppModel& model_;
    QPushButton* desktop_ = nullptr;
    QPushButton* downloads_ = nullptr;
    QWidget* watched_ = nullptr;
    QLabel* watchedText_ = nullptr;
};

} // namespace lumaro::ui
