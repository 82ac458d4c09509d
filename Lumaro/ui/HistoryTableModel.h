// The history as a table: every record of the live query, newest first, or only those whose
// new or first name contains the search text (letter case ignored, accents not; the text as
// typed, spaces included). Five columns: date, new name (struck through once undone), first
// name, state (orange for a failure, its message as tooltip) and confidence. The table
// follows the live query's ranged changes with ranged changes of its own, and a new search
// inserts and removes the rows it shows and hides, so views keep their selection and their
// place; nothing is reset and nothing is kept per row but the search's verdict.
#pragma once

#include "store/RenameRecord.h"

#include <QAbstractTableModel>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace lumaro {
class LiveRecords;
}

namespace lumaro::ui {

class HistoryTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        dateColumn,
        newNameColumn,
        originalNameColumn,
        statusColumn,
        confidenceColumn,
        columnCount_
    };

    explicit HistoryTableModel(LiveRecords& records, QObject* parent = nullptr);

    void setSearch(const QString& search);
    [[nodiscard]] const QString& search() const { return search_; }
    [[nodiscard]] std::shared_ptr<RenameRecord> record(int row) const;
    // Whether a record stays under the search text.
    [[nodiscard]] static bool matches(const RenameRecord& record, const QString& search);
    // The state's label: "En cours", "Automatique", "Accepté", "Échec" or "Annulé".
    [[nodiscard]] static QString statusText(const RenameRecord& record);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void recordsInserted(int first, int count);
    void recordsRemoved(int first, int count);
    void recordMoved(int from, int to);
    void recordsUpdated(int first, int count);
    // Shows exactly the rows of the query that `wanted` marks.
    void showOnly(const std::vector<char>& wanted);
    static constexpr int maxMovedBlocks = 32;
    // How many rows of the query before `row` are shown: the table row of that query row.
    [[nodiscard]] int shownBefore(int row) const;
    [[nodiscard]] QVariant display(const RenameRecord& record, int column) const;

    LiveRecords& records_;
    const std::string locale_;
    const std::string datePattern_;
    QString search_;
    // For each row of the query, whether the search shows it; the records shown, in order.
    std::vector<char> matched_;
    std::vector<std::shared_ptr<RenameRecord>> shown_;
};

} // namespace lumaro::ui
