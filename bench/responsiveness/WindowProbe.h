// Where the benchmark reaches into the windows, as a user would: by the widgets' object names.
#pragma once

class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace lumaro::bench::WindowProbe {

// The item rows the batch window shows.
[[nodiscard]] int batchRowsShown(const QWidget& batchWindow);
// The title editor of the batch window's first row, opened and focused for typing.
[[nodiscard]] QLineEdit* editFirstTitle(QWidget& batchWindow);
// The pending proposals the menu window shows.
[[nodiscard]] int pendingRowsShown(const QWidget& menuWindow);
[[nodiscard]] QPushButton& button(const QWidget& window, const char* objectName);
[[nodiscard]] QTableView& historyTable(const QWidget& historyWindow);
[[nodiscard]] QLineEdit& historySearch(const QWidget& historyWindow);

} // namespace lumaro::bench::WindowProbe
