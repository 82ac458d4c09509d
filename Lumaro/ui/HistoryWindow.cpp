#include "ui/HistoryWindow.h"

#include "model/AppModel.h"
#include "store/LiveQuery.h"
#include "ui/HistoryTableModel.h"
#include "ui/Icons.h"
#include "ui/Styles.h"
#include "ui/Texts.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <unordered_set>

namespace lumaro::ui {

using Styles::ColourRole;
using Styles::FontRole;

HistoryWindow::HistoryWindow(AppModel& model, LiveRecords& records, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , records_(records)
    , table_(new HistoryTableModel(records, this))
{
    setObjectName(QStringLiteral("historyWindow"));
    setWindowTitle(localized("Historique"));
    // Room for typical names in full: a date, a title of a few words and the first name.
    resize(900, 460);
    auto* column = new QVBoxLayout(this);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("historySearch"));
    search_->setPlaceholderText(localized("Rechercher"));
    search_->setClearButtonEnabled(true);
    // The placeholder and the text keep clear of the field's frame.
    search_->setTextMargins(4, 0, 4, 0);
    connect(search_, &QLineEdit::textChanged, this, &HistoryWindow::search);
    column->addWidget(search_);
    buildTable();
    column->addWidget(view_, 1);
    // The eye goes to the rows first; the search is one click or Tab away.
    view_->setFocus(Qt::OtherFocusReason);

    empty_ = new QWidget(view_->viewport());
    empty_->setObjectName(QStringLiteral("historyEmpty"));
    empty_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* emptyColumn = new QVBoxLayout(empty_);
    auto* icon = new QLabel(empty_);
    icon->setPixmap(Icons::tinted(
        Symbol::history, Styles::colour(ColourRole::secondary, palette()), 40, devicePixelRatioF()));
    auto* title = new QLabel(localized("Aucun renommage"), empty_);
    QFont big = Styles::font(FontRole::headline);
    big.setPointSizeF(big.pointSizeF() + 4);
    title->setFont(big);
    emptyColumn->addStretch(1);
    for (QLabel* label : { icon, title }) {
        label->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(label);
    }
    emptyColumn->addStretch(1);
    view_->viewport()->installEventFilter(this);
    connect(&records_, &LiveRecords::changed, this, &HistoryWindow::showEmptyState);
    showEmptyState();
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::buildTable()
{
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("historyTable"));
    view_->setModel(table_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSortingEnabled(false);
    view_->setShowGrid(false);
    view_->setAlternatingRowColors(true);
    view_->setWordWrap(false);
    view_->setTextElideMode(Qt::ElideMiddle);
    view_->verticalHeader()->hide();
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = view_->horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setSectionResizeMode(HistoryTableModel::dateColumn, QHeaderView::Interactive);
    // The name the file has now is what the user looks for: it takes the room that is left.
    header->setSectionResizeMode(HistoryTableModel::newNameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(HistoryTableModel::originalNameColumn, QHeaderView::Interactive);
    header->setSectionResizeMode(HistoryTableModel::statusColumn, QHeaderView::Interactive);
    header->setSectionResizeMode(HistoryTableModel::confidenceColumn, QHeaderView::Fixed);
    header->setMinimumSectionSize(60);
    view_->setColumnWidth(HistoryTableModel::dateColumn, 110);
    view_->setColumnWidth(HistoryTableModel::originalNameColumn, 200);
    view_->setColumnWidth(HistoryTableModel::statusColumn, 90);
    // Room for the column's title as well as its figures.
    view_->setColumnWidth(HistoryTableModel::confidenceColumn, 76);
    // The table changes by ranges and never resets, so the selection model keeps what the
    // user selected through saves by itself.
    connect(view_, &QTableView::customContextMenuRequested, this, &HistoryWindow::showContextMenu);
}

void HistoryWindow::search(const QString& text)
{
    QItemSelectionModel* selection = view_->selectionModel();
    if (text == table_->search() || !selection->hasSelection()) {
        table_->setSearch(text);
        return;
    }
    // Each block of rows the search hides would split the selection, at a cost that grows with
    // the blocks times the ranges: the selected records are set aside and selected again, in
    // whole blocks, once the table shows what the search keeps.
    std::unordered_set<const RenameRecord*> selected;
    for (const QItemSelectionRange& range : selection->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            selected.insert(table_->record(row).get());
    selection->clearSelection();
    table_->setSearch(text);
    QItemSelection kept;
    const int last = HistoryTableModel::columnCount_ - 1;
    for (int row = 0, rows = table_->rowCount(); row < rows;) {
        if (!selected.contains(table_->record(row).get())) {
            ++row;
            continue;
        }
        const int first = row;
        while (row < rows && selected.contains(table_->record(row).get()))
            ++row;
        kept.append(QItemSelectionRange(table_->index(first, 0), table_->index(row - 1, last)));
    }
    selection->select(kept, QItemSelectionModel::Select);
}

void HistoryWindow::showEmptyState()
{
    empty_->setVisible(records_.records().empty());
    empty_->setGeometry(view_->viewport()->rect());
}

bool HistoryWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The overlay covers the table's rows whatever the window's size.
    if (watched == view_->viewport() && event->type() == QEvent::Resize)
        empty_->setGeometry(view_->viewport()->rect());
    return QWidget::eventFilter(watched, event);
}

std::vector<std::shared_ptr<RenameRecord>> HistoryWindow::targetedAt(const QPoint& position) const
{
    const QModelIndex clicked = view_->indexAt(position);
    if (!clicked.isValid())
        return {};
    std::set<Uuid> ids;
    const QItemSelectionModel* selection = view_->selectionModel();
    if (selection->isRowSelected(clicked.row(), {})) {
        for (const QModelIndex& index : selection->selectedRows())
            ids.insert(table_->record(index.row())->id());
    } else {
        ids.insert(table_->record(clicked.row())->id());
    }
    // Taken from the whole query, in its order, whatever the search shows.
    std::vector<std::shared_ptr<RenameRecord>> targeted;
    for (const auto& record : records_.records())
        if (ids.contains(record->id()))
            targeted.push_back(record);
    return targeted;
}

std::unique_ptr<QMenu> HistoryWindow::menuFor(const std::vector<std::shared_ptr<RenameRecord>>& targeted)
{
    const auto firstDone = std::find_if(targeted.begin(), targeted.end(),
        [](const auto& record) { return record->status() == RenameRecord::Status::done; });
    if (firstDone == targeted.end())
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("historyMenu"));
    QAction* undo = menu->addAction(localized("Annuler le renommage"));
    undo->setObjectName(QStringLiteral("undoAction"));
    connect(undo, &QAction::triggered, this, [this, targeted] {
        // The coordinator leaves alone what is not done and reports each failure.
        for (const auto& record : targeted)
            model_.undo(*record);
    });
    QAction* reveal = menu->addAction(localized("Afficher dans le gestionnaire de fichiers"));
    reveal->setObjectName(QStringLiteral("revealAction"));
    connect(reveal, &QAction::triggered, this,
        [this, file = (*firstDone)->url()] { emit revealRequested(file); });
    return menu;
}

void HistoryWindow::showContextMenu(const QPoint& position)
{
    if (std::unique_ptr<QMenu> menu = menuFor(targetedAt(position)))
        menu->exec(view_->viewport()->mapToGlobal(position));
}

} // namespace lumaro::ui
