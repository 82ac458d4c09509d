// How one item of the batch window is drawn and edited: its checkbox, the file's name at
// analysis, then by state the title with the name it would give, the new name in green or the
// failure in orange, and the confidence, with a divider below. Every row has the same height,
// so the list lays out thousands of rows without measuring them, and a row keeps its place
// when its item is renamed. The title opens in a line edit that writes every keystroke into
// the batch, so the name it would give follows the typing.
#pragma once

#include <QStyledItemDelegate>

namespace lumaro::ui {

class BatchItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Where each part of a row lies, for drawing, editing and the clicks of the view.
    struct Layout {
        QRect checkbox;
        QRect originalName;
        // The title's field, and the outcome's line in its place for a renamed or failed item.
        QRect title;
        QRect preview;
        QRect confidence;
    };

    explicit BatchItemDelegate(QObject* parent = nullptr);

    [[nodiscard]] static Layout layout(const QRect& row, const QString& confidence, const QWidget* widget);
    [[nodiscard]] static int rowHeight();

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    [[nodiscard]] QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;
};

} // namespace lumaro::ui
