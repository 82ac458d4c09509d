// The folders tab: every watched folder, oldest first, with its controls, the button that
// adds one through the folder panel, and the minimum confidence of automatic renames. The
// tab holds no logic of its own: its controls call the coordinator or write a setting.
#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace lumaro {
class AppModel;
class LiveFolders;
}

namespace lumaro::ui {

class FolderRow;

class FoldersSettings : public QWidget {
    Q_OBJECT

public:
    // openWindow opens a window by its identifier ("batch").
    FoldersSettings(AppModel& model, LiveFolders& folders, std::function<void(const QString&)> openWindow,
        QWidget* parent = nullptr);

    [[nodiscard]] const std::vector<FolderRow*>& rows() const { return rows_; }

    // The slider's positions: 0.4 to 0.95 in steps of 0.05.
    [[nodiscard]] static int sliderPosition(double threshold);
    [[nodiscard]] static double threshold(int sliderPosition);

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildFolders();
    void buildThreshold();
    void rebuildRows();
    void refreshRows();
    void showThreshold(double value);

    AppModel& model_;
    LiveFolders& folders_;
    std::function<void(const QString&)> openWindow_;
    QVBoxLayout* rowsLayout_ = nullptr;
    QLabel* empty_ = nullptr;
    std::vector<FolderRow*> rows_;
    QSlider* slider_ = nullptr;
    QLabel* percentage_ = nullptr;
};

} // namespace lumaro::ui
