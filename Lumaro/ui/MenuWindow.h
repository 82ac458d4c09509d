// The everyday view of the system, 360 pixels wide, its height following its content: the
// header, the error banner, the batch row, the pending proposals, the five newest renames
// (or a line saying why there is nothing yet), and the footer with the pause switch,
// "Historique", the settings and quitting. It draws the coordinator's state again on each
// change and calls the coordinator's operations; windows, reveals and quitting are asked of
// whoever shows it.
#pragma once

#include "ui/RecordRow.h"

#include <QWidget>

#include <filesystem>

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace lumaro {
class AppModel;
class LiveRecords;
class Uuid;
}

namespace lumaro::ui {

class BatchRow;
class ErrorBanner;
class MenuHeader;
class PendingRow;
class PendingSection;
class RecentSection;
class RedrawThrottle;

class MenuWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int fixedWidth = 360;

    MenuWindow(AppModel& model, LiveRecords& records, QWidget* parent = nullptr);

    // Draws everything again from the coordinator and the history.
    void refresh();
    // The row of a pending proposal, for the coordinator's request to edit it.
    [[nodiscard]] PendingRow* pendingRow(const Uuid& id) const;
    [[nodiscard]] MenuHeader& header() const { return *header_; }
    // The recent renames' dates are relative to this clock's moment from now on.
    void setClock(WallClock clock);

signals:
    void openWindowRequested(const QString& identifier);
    void openSettingsRequested();
    void quitRequested();
    void revealRequested(const std::filesystem::path& file);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    [[nodiscard]] QWidget* buildFooter();
    void connectModel();
    void fitHeight();
    void showBatchRow();

    AppModel& model_;
    LiveRecords& records_;
    QVBoxLayout* column_ = nullptr;
    MenuHeader* header_ = nullptr;
    ErrorBanner* banner_ = nullptr;
    BatchRow* batchRow_ = nullptr;
    PendingSection* pending_ = nullptr;
    RecentSection* recent_ = nullptr;
    QLabel* emptyState_ = nullptr;
    QCheckBox* pause_ = nullptr;
    RedrawThrottle* batchRedraws_ = nullptr;
    RedrawThrottle* streamRedraws_ = nullptr;
};

} // namespace lumaro::ui
