// "Récents": the five newest records of the history, newest first. While it is on screen,
// their relative dates are told again each time their words can change.
#pragma once

#include "store/RenameRecord.h"
#include "ui/RecordRow.h"

#include <QWidget>

#include <filesystem>
#include <memory>
#include <vector>

class QTimer;
class QVBoxLayout;

namespace lumaro::ui {

class RecentSection : public QWidget {
    Q_OBJECT

public:
    static constexpr std::size_t shownRecords = 5;

    explicit RecentSection(QWidget* parent = nullptr);

    // records: the whole history, newest first.
    void refresh(const std::vector<std::shared_ptr<RenameRecord>>& records);
    [[nodiscard]] std::vector<RecordRow*> rows() const { return rows_; }
    // The rows' dates are relative to this clock's moment from now on.
    void setClock(WallClock clock);

signals:
    void undoRequested(lumaro::RenameRecord* record);
    void revealRequested(const std::filesystem::path& file);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    [[nodiscard]] RecordRow* makeRow(const std::shared_ptr<RenameRecord>& record);
    // Takes every row in rows_ out of the section.
    void removeRows();
    void refreshDates();
    void scheduleDates();

    QVBoxLayout* column_ = nullptr;
    std::vector<RecordRow*> rows_;
    WallClock clock_;
    QTimer* dates_ = nullptr;
};

} // namespace lumaro::ui
