// One entry of the recent renames: a status symbol in the status colour, the name the file
// bears now with the record's date relative to now, and, for a rename in force, the undo
// button and the context menu item that shows the file. The row follows its record's
// changes by itself.
#pragma once

#include "store/RenameRecord.h"

#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QToolButton;

namespace lumaro::ui {

class ElidedLabel;
enum class Symbol;

// What the rows take the current moment from; none: the system's clock.
using WallClock = std::function<std::chrono::system_clock::time_point()>;

class RecordRow : public QWidget {
    Q_OBJECT

public:
    explicit RecordRow(std::shared_ptr<RenameRecord> record, QWidget* parent = nullptr, WallClock clock = {});

    [[nodiscard]] const std::shared_ptr<RenameRecord>& record() const { return record_; }
    // The symbol shown for the record's status now.
    [[nodiscard]] Symbol statusSymbol() const;
    // The menu's items for the record's status now; empty unless the rename is in force.
    [[nodiscard]] QMenu* menu() const { return menu_; }
    void refresh();

signals:
    void undoRequested(lumaro::RenameRecord* record);
    void revealRequested(const std::filesystem::path& file);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::shared_ptr<RenameRecord> record_;
    WallClock clock_;
    QLabel* symbol_ = nullptr;
    ElidedLabel* name_ = nullptr;
    QLabel* date_ = nullptr;
    QToolButton* undoButton_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* reveal_ = nullptr;
};

} // namespace lumaro::ui
