// One item of the batch window: its checkbox, the file's name at analysis, then by state the
// editable title with the name it would give, the new name in green, or the failure in
// orange, and the confidence. Ticking and editing write straight into the batch; the row
// is updated in place when the item changes, so a title being typed keeps its cursor.
#pragma once

#include "model/BatchItem.h"

#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QStackedWidget;

namespace lumaro {
class AppModel;
class Batch;
}

namespace lumaro::ui {

class ElidedLabel;

class BatchItemRow : public QWidget {
    Q_OBJECT

public:
    BatchItemRow(AppModel& model, Batch& batch, const BatchItem& item, QWidget* parent = nullptr);

    [[nodiscard]] const Uuid& itemID() const { return id_; }
    // Shows the item as it now stands in the batch.
    void display(const BatchItem& item);

signals:
    void revealRequested(const std::filesystem::path& file);

private:
    void build();
    [[nodiscard]] QWidget* buildOutcome();
    void showPreview(const BatchItem& item);
    // Writes a change of one item into the batch, from the item as the batch holds it now.
    template <class Change> void write(Change&& change);

    AppModel& model_;
    Batch& batch_;
    const Uuid id_;
    std::filesystem::path url_;
    QCheckBox* selected_ = nullptr;
    ElidedLabel* originalName_ = nullptr;
    QStackedWidget* stateArea_ = nullptr;
    QLineEdit* title_ = nullptr;
    ElidedLabel* preview_ = nullptr;
    QLabel* outcomeIcon_ = nullptr;
    QLabel* outcomeText_ = nullptr;
    QLabel* confidence_ = nullptr;
    QAction* reveal_ = nullptr;
    // The title the preview was computed for, so it is computed again only after an edit.
    std::optional<std::string> previewedTitle_;
};

} // namespace lumaro::ui
