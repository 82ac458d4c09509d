// One watched folder in the folders tab: whether its watcher runs, its name and path, its
// mode, its switch, and the buttons that analyse its existing files and remove it. The row
// reads the folder record and asks the coordinator for every change; it is redrawn whenever the record, the folder list or the coordinator's batch changes, which is
// also when the watching indicator is brought up to date.
#pragma once

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;

namespace lumaro {
class AppModel;
class WatchedFolder;
}

namespace lumaro::ui {

class ElidedLabel;

class FolderRow : public QWidget {
    Q_OBJECT

public:
    FolderRow(AppModel& model, std::shared_ptr<WatchedFolder> folder, QWidget* parent = nullptr);

    [[nodiscard]] const std::shared_ptr<WatchedFolder>& folder() const { return folder_; }
    // Whether the indicator shows a running watcher, as last drawn.
    [[nodiscard]] bool showsWatching() const { return watching_; }

public slots:
    void refresh();

signals:
    // The analyse button was used, after the coordinator was asked to analyse.
    void analyseRequested();
    // The switch or the remove button acted: watchers may have started or stopped after the
    // list was drawn again, so every row is to be redrawn.
    void watchersChanged();

private:
    void build();
    void chooseMode(int index);

    AppModel& model_;
    std::shared_ptr<WatchedFolder> folder_;
    QLabel* indicator_ = nullptr;
    ElidedLabel* name_ = nullptr;
    ElidedLabel* path_ = nullptr;
    QComboBox* mode_ = nullptr;
    QCheckBox* enabled_ = nullptr;
    QToolButton* analyse_ = nullptr;
    QToolButton* remove_ = nullptr;
    bool watching_ = false;
};

} // namespace lumaro::ui
