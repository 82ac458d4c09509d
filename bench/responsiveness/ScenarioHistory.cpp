// The history's operations: a background rename while the history window is open, a search
// keystroke, and selecting every row.
#include "responsiveness/Scenario.h"

#include "common/SampleLetters.h"
#include "model/AppModel.h"
#include "responsiveness/Ground.h"
#include "responsiveness/Session.h"
#include "responsiveness/WindowProbe.h"
#include "ui/HistoryTableModel.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <stdexcept>

namespace lumaro::bench {

namespace fs = std::filesystem;

void Scenario::commit(const std::string& name)
{
    const int rowsBefore = historyRowsShown();
    const int selectedBefore = selectedHistoryRows();
    // Each call takes its own number, 50000 then 50001, so that repeated commits do not reuse a
    // file name.
    const int number = 50000 + commits_++;
    // The path is known only once the action has run, while the condition reads it from another
    // lambda; both hold the same shared path.
    auto letter = std::make_shared<fs::path>();
    measure({ name,
        [this, letter, number] {
            *letter = writeLetters(ground_.automaticFolder(count_), "scan%05d.txt", 1, number).front();
        },
        [this, letter, rowsBefore, selectedBefore] {
            const auto& records = session_->model().records().records();
            // Records and shown rows must both have grown by one, from 1000 to 1001 say, so the
            // history must be unfiltered beforehand. This also ensures that front() below has a
            // record to return.
            if (static_cast<int>(records.size()) != rowsBefore + 1 || historyRowsShown() != rowsBefore + 1)
                return false;
            const RenameRecord& newest = *records.front();
            // The front record must be the letter just written, done, gone from its old path and
            // present under its new name in the same folder, with the number of selected rows
            // unchanged.
            return newest.statusRaw() == "done" && newest.originalName() == letter->filename().string()
                && !fs::exists(*letter) && fs::exists(letter->parent_path() / newest.newName())
                && selectedHistoryRows() == selectedBefore;
        },
        [this, selectedBefore] {
            return "a new file renamed and its row shown among " + std::to_string(historyRowsShown()) + ", "
                + std::to_string(selectedHistoryRows()) + " of " + std::to_string(selectedBefore)
                + " selected rows kept";
        } });
}

void Scenario::search(const std::string& name)
{
    QLineEdit& field = WindowProbe::historySearch(historyWindow());
    const int rows = historyRowsShown();
    const QString typed = QStringLiteral("1");
    // The rows the search keeps, and those of them selected now, which must stay selected.
    QTableView& table = WindowProbe::historyTable(historyWindow());
    const auto* model = qobject_cast<const ui::HistoryTableModel*>(table.model());
    if (!model)
        throw std::runtime_error("the history table shows no history");
    // The expected result is computed before the key is typed, with the table model's own
    // matches(), over the rows shown at that moment. The search field must start empty, since the
    // condition wants its text to be exactly "1".
    int kept = 0;
    int keptSelected = 0;
    for (int row = 0; row < rows; ++row) {
        const bool keeps = ui::HistoryTableModel::matches(*model->record(row), typed);
        kept += keeps ? 1 : 0;
        keptSelected += keeps && table.selectionModel()->isRowSelected(row, {}) ? 1 : 0;
    }
    // If no kept row was selected, the selection is neither checked nor reported. With 300 rows
    // kept and all selected, 300 must still be selected after the key.
    const bool selected = keptSelected > 0;
    measure({ name, [&field] { QTest::keyClick(&field, '1'); },
        [this, &field, typed, kept, keptSelected, selected] {
            return field.text() == typed && historyRowsShown() == kept
                && (!selected || selectedHistoryRows() == keptSelected);
        },
        [this, rows, selected] {
            return std::to_string(historyRowsShown()) + " of " + std::to_string(rows) + " rows kept"
                + (selected ? ", " + std::to_string(selectedHistoryRows()) + " of them selected" : "");
        } });
    // Erasing the key is outside the measured operation; it brings every row back so that the next
    // operation starts from the full history.
    QTest::keyClick(&field, Qt::Key_Backspace);
    if (!runUntil([this, rows] { return historyRowsShown() == rows; }, std::chrono::seconds(600)))
        throw std::runtime_error("the history did not show every row again");
}

void Scenario::selectEveryRow()
{
    WindowProbe::historyTable(historyWindow()).selectAll();
    // This only prepares the selection and measures nothing. An empty history passes at once, as 0
    // equals 0.
    if (!runUntil([this] { return selectedHistoryRows() == historyRowsShown(); }, std::chrono::seconds(600)))
        throw std::runtime_error("the history did not select every row");
}

} // namespace lumaro::bench
