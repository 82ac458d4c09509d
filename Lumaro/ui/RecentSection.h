// "Récents": the five newest records of the history, newest first.
#pragma once

#include "store/RenameRecord.h"

#include <QWidget>

#include <filesystem>
#include <memory>
#include <vector>

class QVBoxLayout;

namespace lumaro::ui {

class RecordRow;

class RecentSection : public QWidget {
    Q_OBJECT

public:
    static constexpr std::size_t shownRecords = 5;

    explicit RecentSection(QWidget* parent = nullptr);

    // records: the whole history, newest first.
    void refresh(const std::vector<std::shared_ptr<RenameRecord>>& records);
    [[nodiscard]] std::vector<RecordRow*> rows() const { return rows_; }

signals:
    void undoRequested(lumaro::RenameRecord* record);
    void revealRequested(const std::filesystem::path& file);

private:
    QVBoxLayout* column_ = nullptr;
    std::vector<RecordRow*> rows_;
};

} // namespace lumaro::ui
