// The items of the coordinator's batch as a list model, one row per item in the order of the
// batch: what each row draws, by role, and the two things a row writes into the batch, its
// selection and its title. It follows the batch by the positions each change names, so a
// batch of thousands costs what changed, not its size. The name a title would give is worked
// out for rows that are drawn and kept until the title or the template changes. Items that
// arrive are announced to the views a few times a second, not one by one, so a window open
// during an analysis draws its rows a few times a second instead of at every file.
#pragma once

#include "platform/Uuid.h"

#include "ui/RedrawThrottle.h"

#include <QAbstractListModel>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {
class AppModel;
class Batch;
struct BatchItem;
}

namespace lumaro::ui {

class BatchItemModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        // The file's name at analysis (Qt::DisplayRole as well).
        originalNameRole = Qt::UserRole + 1,
        // The editable title (Qt::EditRole as well).
        titleRole,
        // The file name the title would give, or an empty text when it gives none.
        previewRole,
        // The BatchItem::State::Case of the item, as an int.
        stateRole,
        // The new name of a renamed item, the message of a failed one.
        outcomeRole,
        // The confidence as a percentage of the current locale.
        confidenceRole,
        // The file, as a local path.
        fileRole,
    };

    explicit BatchItemModel(AppModel& model, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    // The selection through Qt::CheckStateRole, the title through Qt::EditRole; only for a
    // proposed item.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The item shown in the row, or null; valid until the batch changes.
    [[nodiscard]] const BatchItem* item(int row) const;
    // The row of the item with this proposal id, or -1.
    [[nodiscard]] int rowOf(const Uuid& itemID) const;

private:
    void attach();
    void itemsAppended(qsizetype first, qsizetype last);
    void announceArrived();
    void itemsUpdated(qsizetype first, qsizetype last);
    void reset();
    [[nodiscard]] const std::optional<std::string>& preview(int row) const;

    AppModel& model_;
    std::shared_ptr<Batch> batch_;
    // The rows the views know of; the batch may hold more for an instant, while it says so.
    int rows_ = 0;
    // The items the batch said it appended, announced or not yet.
    int arrived_ = 0;
    RedrawThrottle announcing_;
    struct Preview {
        std::string title;
        std::optional<std::string> fileName;
    };
    // By row, filled as rows are drawn.
    mutable std::vector<std::optional<Preview>> previews_;
};

} // namespace lumaro::ui
