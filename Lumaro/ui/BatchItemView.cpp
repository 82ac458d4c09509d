/*
 * Turns mouse, keyboard and menu events on the list into ticks, title edits and reveal requests.
 * Rows are drawn rather than made of widgets, so a click is matched against the rectangles of
 * BatchItemDelegate::layout(), the same source for drawing and for clicks. What a row allows comes
 * from the model, through its state role and its flags, and ticks go back through setData(). When
 * an item stops being proposed during an edit, dataChanged() closes the editor.
 */
#include "ui/BatchItemView.h"

#include "model/BatchItem.h"
#include "ui/BatchItemDelegate.h"
#include "ui/BatchItemModel.h"
#include "ui/Texts.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace lumaro::ui {

namespace {

    // Callers check the index first: for an invalid one toInt() gives 0, which would be read as a
    // state.
    bool isProposed(const QModelIndex& index)
    {
        return static_cast<BatchItem::State::Case>(index.data(BatchItemModel::stateRole).toInt())
            == BatchItem::State::Case::proposed;
    }

} // namespace

BatchItemView::BatchItemView(BatchItemModel& items, QWidget* parent)
    : QListView(parent)
    , items_(items)
{
    setObjectName(QStringLiteral("itemsScroll"));
    setModel(&items_);
    setItemDelegate(new BatchItemDelegate(this));
    // Every row has the same height: thousands of rows are laid out without being measured.
    setUniformItemSizes(true);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Ticks belong to the items and not to the view's selection, which is unused; the current row
    // alone tells Space where to act.
    setSelectionMode(NoSelection);
    // Only the edit key opens the title by itself; clicks go through mousePressEvent(), which
    // limits them to the title's rectangle.
    setEditTriggers(EditKeyPressed);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    // The list area's fill shows through the list.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);

    reveal_ = new QAction(localized("Afficher dans le gestionnaire de fichiers"), this);
    reveal_->setObjectName(QStringLiteral("revealAction"));
    connect(reveal_, &QAction::triggered, this, [this] {
        // The index is persistent, so it follows its row when others are inserted while the menu
        // is open and turns invalid on a model reset.
        if (revealed_.isValid())
            emit revealRequested(revealed_.data(BatchItemModel::fileRole).toString().toStdString());
    });
}

QList<QAction*> BatchItemView::contextActions(const QModelIndex& index)
{
    if (!index.isValid() || !isProposed(index))
        return {};
    revealed_ = index;
    return { reveal_ };
}

QRect BatchItemView::checkboxRect(const QModelIndex& index) const
{
    return BatchItemDelegate::layout(
        visualRect(index), index.data(BatchItemModel::confidenceRole).toString(), this)
        .checkbox;
}

QRect BatchItemView::titleRect(const QModelIndex& index) const
{
    return BatchItemDelegate::layout(
        visualRect(index), index.data(BatchItemModel::confidenceRole).toString(), this)
        .title;
}

void BatchItemView::toggle(const QModelIndex& index)
{
    // Renamed and failed items lack this flag, so neither a click nor Space changes them.
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        return;
    const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    model()->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

void BatchItemView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        // Done before any hit test, so that Space and the check in dataChanged() refer to the row
        // last clicked.
        setCurrentIndex(index);
        if (isProposed(index) && titleRect(index).contains(event->position().toPoint())) {
            edit(index);
            event->accept();
            return;
        }
        // The box reacts 2 pixels beyond each edge; press, release and double click must use the
        // same margin to agree on what was hit.
        if (checkboxRect(index).adjusted(-2, -2, 2, 2).contains(event->position().toPoint())) {
            // Ticked on release, as a checkbox is.
            event->accept();
            return;
        }
    }
    QListView::mousePressEvent(event);
}

void BatchItemView::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()
        && checkboxRect(index).adjusted(-2, -2, 2, 2).contains(event->position().toPoint())) {
        toggle(index);
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void BatchItemView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A quick second click on a checkbox ticks it again rather than doing anything else.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && checkboxRect(index).adjusted(-2, -2, 2, 2).contains(event->position().toPoint())) {
        // Qt sends press, release, double click, release. The second release does the ticking, so
        // two quick clicks on a ticked box untick it and tick it again.
        event->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

void BatchItemView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
        toggle(currentIndex());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void BatchItemView::contextMenuEvent(QContextMenuEvent* event)
{
    const QList<QAction*> actions = contextActions(indexAt(event->pos()));
    if (actions.isEmpty())
        return;
    QMenu menu(this);
    menu.addActions(actions);
    // exec() returns once the menu has closed. The action belongs to the view, so it outlives this
    // local menu.
    menu.exec(event->globalPos());
}

void BatchItemView::dataChanged(
    const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    QListView::dataChanged(topLeft, bottomRight, roles);
    // A title being edited whose item was renamed or failed meanwhile closes.
    const QModelIndex current = currentIndex();
    if (state() != EditingState || !current.isValid() || current.row() < topLeft.row()
        || current.row() > bottomRight.row() || isProposed(current))
        return;
    // Finds the editor by name among the viewport's direct children, so the delegate has to create
    // it there under this name. NoHint closes it without opening another.
    if (auto* editor
        = viewport()->findChild<QWidget*>(QStringLiteral("itemTitle"), Qt::FindDirectChildrenOnly))
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

} // namespace lumaro::ui
