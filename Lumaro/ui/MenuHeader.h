// The menu window's first line: "Lumaro", then at most one of, in this order: the file
// being read (with a running indicator), "Mode simple" when the local model cannot be
// used, or "Ajouter un dossier…" when no folder is watched.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace lumaro {
class AppModel;
}

namespace lumaro::ui {

class BusyIndicator;
class ElidedLabel;

class MenuHeader : public QWidget {
    Q_OBJECT

public:
    enum class Shown { nothing, processing, simpleMode, addFolder };

    explicit MenuHeader(QWidget* parent = nullptr);

    // hasFolders: whether the coordinator's list of watched folders holds any.
    void refresh(AppModel& model, bool hasFolders);
    [[nodiscard]] Shown shown() const { return shown_; }

signals:
    void addFolderRequested();

private:
    Shown shown_ = Shown::nothing;
    QWidget* processing_ = nullptr;
    BusyIndicator* indicator_ = nullptr;
    ElidedLabel* processingName_ = nullptr;
    QWidget* simpleMode_ = nullptr;
    QPushButton* addFolder_ = nullptr;
};

} // namespace lumaro::ui
