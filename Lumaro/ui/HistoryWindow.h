// The window "Historique": every rename in a table, newest first, with a search field over
// the new and first names and multiple selection. The context menu of records that hold a
// done rename undoes the targeted records and shows the first done one in the file manager;
// an empty history shows "Aucun renommage" over the table.
#pragma once

#include <QWidget>

#include <filesystem>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QTableView;

namespace lumaro {
class AppModel;
class LiveRecords;
class RenameRecord;
class Uuid;
}

namespace lumaro::ui {

class HistoryTableModel;

class HistoryWindow : public QWidget {
    Q_OBJECT

public:
    HistoryWindow(AppModel& model, LiveRecords& records, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    [[nodiscard]] HistoryTableModel& tableModel() const { return *table_; }
    // The records a context menu at this point of the table's viewport acts on: the
    // selected ones when the row there is selected, else that row alone; in query order.
    [[nodiscard]] std::vector<std::shared_ptr<RenameRecord>> targetedAt(const QPoint& position) const;
    // The menu for these records, or null when none of them is done (no menu at all).
    [[nodiscard]] std::unique_ptr<QMenu> menuFor(const std::vector<std::shared_ptr<RenameRecord>>& targeted);

signals:
    void revealRequested(const std::filesystem::path& file);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTable();
    void showContextMenu(const QPoint& position);
    // Shows the records the search text keeps; those of them that were selected stay so.
    void search(const QString& text);
    void showEmptyState();

    AppModel& model_;
    LiveRecords& records_;
    HistoryTableModel* table_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTableView* view_ = nullptr;
    QWidget* empty_ = nullptr;
};

} // namespace lumaro::ui
