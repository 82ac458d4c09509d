#include "ui/HistoryTableModel.h"

#include "store/LiveQuery.h"
#include "text/Dates.h"
#include "text/NumberFormats.h"
#include "ui/Styles.h"
#include "ui/Texts.h"

#include <QApplication>
#include <QFont>

#include <algorithm>

namespace lumaro::ui {

using Styles::ColourRole;

HistoryTableModel::HistoryTableModel(LiveRecords& records, QObject* parent)
    : QAbstractTableModel(parent)
    , records_(records)
    , locale_(text::currentLocale())
    // Day, short month, hour and minute, in the locale's order and hour cycle; made once, as
    // finding the pattern is far slower than using it.
    , datePattern_(text::bestPattern("dMMMjmm", locale_))
{
    connect(&records_, &LiveRecords::changed, this, &HistoryTableModel::refilter);
    refilter();
}

void HistoryTableModel::setSearch(const QString& search)
{
    if (search == search_)
        return;
    search_ = search;
    refilter();
}

bool HistoryTableModel::matches(const RenameRecord& record, const QString& search)
{
    if (search.isEmpty())
        return true;
    return QString::fromStdString(record.newName()).contains(search, Qt::CaseInsensitive)
        || QString::fromStdString(record.originalName()).contains(search, Qt::CaseInsensitive);
}

void HistoryTableModel::refilter()
{
    beginResetModel();
    for (const auto& record : shown_)
        record->disconnect(this);
    shown_.clear();
    for (const auto& record : records_.records())
        if (matches(*record, search_))
            shown_.push_back(record);
    // A record changed in place (an undo, say) redraws its row.
    for (const auto& record : shown_)
        connect(record.get(), &StoredRecord::changed, this, [this, id = record->id()] {
            const int row = rowOf(id);
            if (row >= 0)
                emit dataChanged(index(row, 0), index(row, columnCount_ - 1));
        });
    endResetModel();
}

std::shared_ptr<RenameRecord> HistoryTableModel::record(int row) const
{
    return row >= 0 && row < static_cast<int>(shown_.size()) ? shown_[static_cast<std::size_t>(row)]
                                                             : nullptr;
}

int HistoryTableModel::rowOf(const Uuid& id) const
{
    const auto found
        = std::find_if(shown_.begin(), shown_.end(), [&](const auto& record) { return record->id() == id; });
    return found == shown_.end() ? -1 : static_cast<int>(found - shown_.begin());
}

QString HistoryTableModel::statusText(const RenameRecord& record)
{
    switch (record.status()) {
    case RenameRecord::Status::pending:
        return localized("En cours");
    case RenameRecord::Status::done:
        return record.automatic() ? localized("Automatique") : localized("Accepté");
    case RenameRecord::Status::undone:
        return localized("Annulé");
    case RenameRecord::Status::failed:
        break;
    }
    return localized("Échec");
}

int HistoryTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int HistoryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant HistoryTableModel::display(const RenameRecord& record, int column) const
{
    switch (column) {
    case dateColumn:
        return QString::fromStdString(text::formatDate(record.date(), datePattern_, locale_));
    case newNameColumn:
        return QString::fromStdString(record.newName());
    case originalNameColumn:
        return QString::fromStdString(record.originalName());
    case statusColumn:
        return statusText(record);
    case confidenceColumn:
        return QString::fromStdString(text::formatPercent(record.confidence()));
    default:
        return {};
    }
}

QVariant HistoryTableModel::data(const QModelIndex& index, int role) const
{
    const std::shared_ptr<RenameRecord> shown = record(index.row());
    if (!shown)
        return {};
    const RenameRecord::Status status = shown->status();
    const QPalette palette = QApplication::palette();
    switch (role) {
    case Qt::DisplayRole:
        return display(*shown, index.column());
    case Qt::ForegroundRole:
        if (index.column() == newNameColumn && status != RenameRecord::Status::done)
            return Styles::colour(ColourRole::secondary, palette);
        if (index.column() == statusColumn)
            return Styles::colour(
                status == RenameRecord::Status::failed ? ColourRole::orange : ColourRole::secondary, palette);
        return {};
    case Qt::FontRole:
        if (index.column() == newNameColumn && status == RenameRecord::Status::undone) {
            QFont struck = QApplication::font();
            struck.setStrikeOut(true);
            return struck;
        }
        if (index.column() == confidenceColumn)
            return QFont(QStringLiteral("monospace"), QApplication::font().pointSize());
        return {};
    case Qt::ToolTipRole:
        if (index.column() == statusColumn)
            return QString::fromStdString(shown->errorMessage().value_or(std::string()));
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == confidenceColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const titles[] = { "Date", "Nouveau nom", "Ancien nom", "État", "Confiance" };
    return section >= 0 && section < columnCount_ ? localized(titles[section]) : QVariant();
}

} // namespace lumaro::ui
