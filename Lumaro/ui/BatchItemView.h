// The list of the batch window: one row per item, drawn by BatchItemDelegate over the
// BatchItemModel, so only the rows on screen cost anything. A click on a checkbox (or Space
// on the current row) ticks the item, a click on a title opens it for editing, and the
// context menu of a proposed item shows its file in the file manager; a renamed or failed
// item has an empty context menu, which then does not open.
#pragma once

#include <QListView>

#include <filesystem>

class QAction;

namespace lumaro::ui {

class BatchItemModel;

class BatchItemView : public QListView {
    Q_OBJECT

public:
    explicit BatchItemView(BatchItemModel& items, QWidget* parent = nullptr);

    // What the row's context menu holds.
    [[nodiscard]] QList<QAction*> contextActions(const QModelIndex& index);
    // Where the row's checkbox and title lie in the viewport.
    [[nodiscard]] QRect checkboxRect(const QModelIndex& index) const;
    [[nodiscard]] QRect titleRect(const QModelIndex& index) const;

signals:
    void revealRequested(const std::filesystem::path& file);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dataChanged(
        const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;

private:
    void toggle(const QModelIndex& index);

    BatchItemModel& items_;
    QAction* reveal_ = nullptr;
    QPersistentModelIndex revealed_;
};

} // namespace lumaro::ui
