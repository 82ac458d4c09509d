/*
 * Translates between two row numberings: that of the live query, used by its signals, and that of
 * the table, which leaves out what the search hides. matched_ has one flag per query row and
 * shown_ holds the flagged records in the same order, so the number of flags set before a query
 * row is its table row. Every handler has to bring both up to date, and shown_ changes only
 * between Qt's begin and end calls, because rowCount and data read it. The handlers run after the
 * query has changed, so they find new records at the row numbers they are given.
 */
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

// Members are initialised in the order of their declaration, so locale_ is ready when datePattern_
// is made from it. There is no search yet: all flags start at 1 and shown_ starts as a copy of the
// whole list.
HistoryTableModel::HistoryTableModel(LiveRecords& records, QObject* parent)
    : QAbstractTableModel(parent)
    , records_(records)
    , locale_(text::currentLocale())
    // Day, short month, hour and minute, in the locale's order and hour cycle; made once, as
    // finding the pattern is far slower than using it.
    , datePattern_(text::bestPattern("dMMMjmm", locale_))
    , matched_(records.records().size(), 1)
    , shown_(records.records())
{
    connect(&records_, &LiveRecords::inserted, this, &HistoryTableModel::recordsInserted);
    connect(&records_, &LiveRecords::removed, this, &HistoryTableModel::recordsRemoved);
    connect(&records_, &LiveRecords::moved, this, &HistoryTableModel::recordMoved);
    connect(&records_, &LiveRecords::updated, this, &HistoryTableModel::recordsUpdated);
}

// The verdicts are worked out for all rows first, without touching the table; showOnly then
// compares them with matched_ and applies the difference.
void HistoryTableModel::setSearch(const QString& search)
{
    if (search == search_)
        return;
    search_ = search;
    const auto& records = records_.records();
    std::vector<char> wanted(records.size());
    for (std::size_t row = 0; row < records.size(); ++row)
        wanted[row] = matches(*records[row], search_) ? 1 : 0;
    showOnly(wanted);
}

bool HistoryTableModel::matches(const RenameRecord& record, const QString& search)
{
    if (search.isEmpty())
        return true;
    // Comparing QStrings rather than the UTF-8 bytes lets letters such as É and é match whatever
    // their case.
    return QString::fromStdString(record.newName()).contains(search, Qt::CaseInsensitive)
        || QString::fromStdString(record.originalName()).contains(search, Qt::CaseInsensitive);
}

// With flags 1 0 1 1, query row 3 is table row 2. A row equal to the number of flags is allowed
// and gives the count of all shown records. Each call walks the flags from the start.
int HistoryTableModel::shownBefore(int row) const
{
    return static_cast<int>(std::count(matched_.begin(), matched_.begin() + row, 1));
}

// For example, with flags 1 0 1, two records inserted at 1 of which only the second matches give
// flags 1 0 1 0 1, and the table gains one row at 1.
void HistoryTableModel::recordsInserted(int first, int count)
{
    const auto& records = records_.records();
    std::vector<std::shared_ptr<RenameRecord>> joining;
    std::vector<char> flags;
    for (int row = first; row < first + count; ++row) {
        const auto& record = records[static_cast<std::size_t>(row)];
        flags.push_back(matches(*record, search_) ? 1 : 0);
        if (flags.back() != 0)
            joining.push_back(record);
    }
    const int at = shownBefore(first);
    // Flags go in for hidden records too; otherwise matched_ would be shorter than the query and
    // later row numbers would point to the wrong flags.
    matched_.insert(matched_.begin() + first, flags.begin(), flags.end());
    // Qt needs a last row that is not before the first, so an empty insertion must not be
    // announced.
    if (joining.empty())
        return;
    beginInsertRows({}, at, at + static_cast<int>(joining.size()) - 1);
    shown_.insert(shown_.begin() + at, joining.begin(), joining.end());
    endInsertRows();
}

void HistoryTableModel::recordsRemoved(int first, int count)
{
    const int at = shownBefore(first);
    // Counted before the flags are erased, as they alone tell how many of the removed records were
    // in the table. With flags 1 1 0 1, removing two rows from 1 takes away just table row 1.
    const int leaving = static_cast<int>(std::count(matched_.begin() + first, matched_.begin() + first + count, 1));
    matched_.erase(matched_.begin() + first, matched_.begin() + first + count);
    if (leaving == 0)
        return;
    beginRemoveRows({}, at, at + leaving - 1);
    shown_.erase(shown_.begin() + at, shown_.begin() + at + leaving);
    endRemoveRows();
}

// `to` is the record's row after the move, which is why its flag is erased first and then inserted
// there. Counting in the new order gives the table row it ends on.
void HistoryTableModel::recordMoved(int from, int to)
{
    const char shown = matched_[static_cast<std::size_t>(from)];
    const int source = shownBefore(from);
    matched_.erase(matched_.begin() + from);
    matched_.insert(matched_.begin() + to, shown);
    const int target = shownBefore(to);
    // A record that passes only hidden ones keeps its table row: with flags 1 0 0, a move from 0
    // to 2 has source and target 0. Qt refuses a move to the same place.
    if (shown == 0 || source == target)
        return;
    // Qt names the destination as a row of the table before the move.
    beginMoveRows({}, source, source, {}, target > source ? target + 1 : target);
    // A copy of the pointer, since the erase below destroys the element it came from.
    const auto record = shown_[static_cast<std::size_t>(source)];
    shown_.erase(shown_.begin() + source);
    shown_.insert(shown_.begin() + target, record);
    endMoveRows();
}

void HistoryTableModel::recordsUpdated(int first, int count)
{
    const auto& records = records_.records();
    for (int row = first; row < first + count; ++row) {
        const auto& record = records[static_cast<std::size_t>(row)];
        const bool was = matched_[static_cast<std::size_t>(row)] != 0;
        const bool now = matches(*record, search_);
        // Counted anew for each row, because earlier rows of the same range may just have joined
        // or left the table.
        const int at = shownBefore(row);
        matched_[static_cast<std::size_t>(row)] = now ? 1 : 0;
        // A changed name can alter the verdict, so an update may be a redraw, a removal or an
        // insertion. A record hidden before and after needs no signal.
        if (was && now) {
            emit dataChanged(index(at, 0), index(at, columnCount_ - 1));
        } else if (was) {
            beginRemoveRows({}, at, at);
            shown_.erase(shown_.begin() + at);
            endRemoveRows();
        } else if (now) {
            beginInsertRows({}, at, at);
            shown_.insert(shown_.begin() + at, record);
            endInsertRows();
        }
    }
}

// `wanted` must have one flag per query row. Small differences become ranged changes, and larger
// ones a reset.
void HistoryTableModel::showOnly(const std::vector<char>& wanted)
{
    const auto& records = records_.records();
    const int count = static_cast<int>(records.size());
    // Each block of rows that leaves or joins costs the view a walk over all its rows; past a
    // few dozen blocks, showing the rows afresh costs less. The window keeps the selection
    // through a search itself.
    int blocks = 0;
    for (int row = 0; row < count; ++row) {
        const auto index = static_cast<std::size_t>(row);
        // A block begins where a row changes and the one before it does not: flags 1 1 1 1 against
        // wanted 0 1 0 1 make two. This is an estimate, as a leaving row next to a joining one
        // counts as one block but takes two calls.
        if (matched_[index] != wanted[index] && (row == 0 || matched_[index - 1] == wanted[index - 1]))
            ++blocks;
    }
    if (blocks > maxMovedBlocks) {
        beginResetModel();
        shown_.clear();
        for (int row = 0; row < count; ++row)
            if (wanted[static_cast<std::size_t>(row)] != 0)
                shown_.push_back(records[static_cast<std::size_t>(row)]);
        matched_ = wanted;
        endResetModel();
        return;
    }
    int at = 0; // the table row of the query row being looked at
    int row = 0;
    while (row < count) {
        const bool was = matched_[static_cast<std::size_t>(row)] != 0;
        if (was == (wanted[static_cast<std::size_t>(row)] != 0)) {
            at += was ? 1 : 0;
            ++row;
            continue;
        }
        // The longest run from here that leaves the table (or joins it) in one block: it goes
        // on over rows hidden before and after, and stops at a row that stays or does the other.
        const std::vector<char>& blocking = was ? wanted : matched_;
        const std::vector<char>& moving = was ? matched_ : wanted;
        int end = row;
        std::vector<std::shared_ptr<RenameRecord>> joining;
        int changing = 0;
        // The first row of a run is always one that changes, so `changing` is at least 1 and the
        // ranges given to Qt are never empty.
        while (end < count && blocking[static_cast<std::size_t>(end)] == 0) {
            if (moving[static_cast<std::size_t>(end)] != 0) {
                ++changing;
                if (!was)
                    joining.push_back(records[static_cast<std::size_t>(end)]);
            }
            ++end;
        }
        if (was) {
            beginRemoveRows({}, at, at + changing - 1);
            shown_.erase(shown_.begin() + at, shown_.begin() + at + changing);
            endRemoveRows();
        } else {
            beginInsertRows({}, at, at + changing - 1);
            shown_.insert(shown_.begin() + at, joining.begin(), joining.end());
            endInsertRows();
            // Inserted rows are stepped over. After a removal `at` stays, as the next shown row
            // has moved up into that place.
            at += changing;
        }
        // Only the finished run is copied, because the loop still needs the old flags of the rows
        // ahead.
        std::copy(wanted.begin() + row, wanted.begin() + end, matched_.begin() + row);
        row = end;
    }
}

// An invalid index has row -1 and so gets null, which data relies on.
std::shared_ptr<RenameRecord> HistoryTableModel::record(int row) const
{
    return row >= 0 && row < static_cast<int>(shown_.size()) ? shown_[static_cast<std::size_t>(row)]
                                                             : nullptr;
}

QString HistoryTableModel::statusText(const RenameRecord& record)
{
    // There is no default case, so a compiler can warn about a status added later; anything
    // unhandled is labelled as a failure.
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
    // Cells of a table have no children, so a valid parent has no rows; columnCount follows the
    // same rule.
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
    // Holding the shared pointer keeps the record alive for the whole call.
    const std::shared_ptr<RenameRecord> shown = record(index.row());
    if (!shown)
        return {};
    const RenameRecord::Status status = shown->status();
    // Read at each call, so colours follow a change of theme without being stored.
    const QPalette palette = QApplication::palette();
    switch (role) {
    case Qt::DisplayRole:
        return display(*shown, index.column());
    case Qt::ForegroundRole:
        // The new name is dimmed unless the rename stands, so pending, undone and failed records
        // all look secondary.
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
        // Other cells, the confidence's too, have the interface font, whose figures line up; a
        // monospace one draws the locale's no-break space before "%" as wide as a digit.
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
    // The titles follow the order of the Column enum and have to be reordered or extended together
    // with it.
    static const char* const titles[] = { "Date", "Nouveau nom", "Ancien nom", "État", "Confiance" };
    return section >= 0 && section < columnCount_ ? localized(titles[section]) : QVariant();
}

} // namespace lumaro::ui
