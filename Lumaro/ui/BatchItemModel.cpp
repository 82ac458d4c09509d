/*
 * Presents the current batch as list rows and passes ticks and title edits back to it. Changes
 * flow one way: setData() only writes into the batch, whose signals come back through
 * itemsAppended(), itemsUpdated() and reset() to reach the views. Two counts keep this in step:
 * arrived_ moves at once when the batch grows, while rows_ moves only inside a begin/end pair, so
 * the views never ask for a row they were not told of. File name previews are worked out on demand
 * and cached by row.
 */
#include "ui/BatchItemModel.h"

#include "model/AppModel.h"
#include "model/Batch.h"
#include "text/NumberFormats.h"
#include "ui/Texts.h"

#include <algorithm>

namespace lumaro::ui {

namespace {

    bool isProposed(const BatchItem& item)
    {
        return item.state.stateCase() == BatchItem::State::Case::proposed;
    }

} // namespace

BatchItemModel::BatchItemModel(AppModel& model, QObject* parent)
    : QAbstractListModel(parent)
    , model_(model)
    , announcing_([this] { announceArrived(); }, this)
{
    setObjectName(QStringLiteral("batchItems"));
    connect(&model_, &AppModel::batchChanged, this, &BatchItemModel::attach);
    // Every name shown comes from the template.
    connect(&model_, &AppModel::templatePatternChanged, this, [this] {
        // The cache compares titles only, so a new template has to empty it; the names are then
        // worked out again as the rows are drawn.
        previews_.assign(previews_.size(), std::nullopt);
        // With no rows, index(-1) would be invalid.
        if (rows_ > 0)
            emit dataChanged(index(0), index(rows_ - 1), { previewRole });
    });
    attach();
}

void BatchItemModel::attach()
{
    if (batch_ == model_.batch())
        return;
    // A batch left behind may live on elsewhere, and its positions would be applied to the rows of
    // the new one.
    if (batch_)
        batch_->disconnect(this);
    beginResetModel();
    batch_ = model_.batch();
    rows_ = batch_ ? static_cast<int>(batch_->items().size()) : 0;
    arrived_ = rows_;
    previews_.assign(static_cast<std::size_t>(rows_), std::nullopt);
    endResetModel();
    if (Batch* batch = batch_.get()) {
        connect(batch, &Batch::itemsAppended, this, &BatchItemModel::itemsAppended);
        connect(batch, &Batch::itemsUpdated, this, &BatchItemModel::itemsUpdated);
        connect(batch, &Batch::itemsReplaced, this, &BatchItemModel::reset);
        // The last items of an analysis are shown as it ends, not at the next announcement.
        connect(batch, &Batch::analysedChanged, this, [this, batch] {
            if (!batch->isAnalysing())
                announcing_.flush();
        });
    }
}

void BatchItemModel::itemsAppended(qsizetype first, qsizetype last)
{
    // Items are only ever appended at the end.
    if (first != arrived_) {
        // The positions no longer line up with the model's count, so it starts over from the
        // batch's own size rather than insert rows in the wrong place.
        reset();
        return;
    }
    // With 10 items known, an append of 10 to 12 makes this 13 while rows_ stays 10;
    // announceArrived() then inserts rows 10 to 12 in one go, along with whatever else arrived
    // before it ran.
    arrived_ = static_cast<int>(last) + 1;
    announcing_.request();
}

void BatchItemModel::announceArrived()
{
    // A reset may have taken in the waiting items already, which leaves nothing to insert.
    if (!batch_ || arrived_ <= rows_)
        return;
    beginInsertRows(QModelIndex(), rows_, arrived_ - 1);
    rows_ = arrived_;
    // Keeps the names already cached and adds empty entries, so that previews_ has one entry per
    // row.
    previews_.resize(static_cast<std::size_t>(rows_));
    endInsertRows();
}

void BatchItemModel::itemsUpdated(qsizetype first, qsizetype last)
{
    if (last >= arrived_) {
        reset();
        return;
    }
    // Rows not announced yet are drawn as they are when they are.
    last = std::min<qsizetype>(last, rows_ - 1);
    // With 10 rows announced, a change of 8 to 11 is cut to 8 to 9, and a change of 11 to 12 is
    // dropped here.
    if (first <= last)
        emit dataChanged(index(static_cast<int>(first)), index(static_cast<int>(last)));
}

void BatchItemModel::reset()
{
    beginResetModel();
    rows_ = batch_ ? static_cast<int>(batch_->items().size()) : 0;
    arrived_ = rows_;
    previews_.assign(static_cast<std::size_t>(rows_), std::nullopt);
    endResetModel();
}

int BatchItemModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

const BatchItem* BatchItemModel::item(int row) const
{
    // The size of the batch is checked as well as rows_, since the batch can change before the
    // model has caught up.
    if (!batch_ || row < 0 || row >= rows_ || static_cast<std::size_t>(row) >= batch_->items().size())
        return nullptr;
    return &batch_->items()[static_cast<std::size_t>(row)];
}

int BatchItemModel::rowOf(const Uuid& itemID) const
{
    if (!batch_)
        return -1;
    const std::optional<std::size_t> position = batch_->indexOf(itemID);
    return position && static_cast<int>(*position) < rows_ ? static_cast<int>(*position) : -1;
}

const std::optional<std::string>& BatchItemModel::preview(int row) const
{
    // The row must be one that item() accepts, as there is no null check here; data() makes sure
    // of it first.
    const BatchItem& shown = *item(row);
    std::optional<Preview>& cached = previews_[static_cast<std::size_t>(row)];
    // Worked out again only after an edit of the title.
    if (!cached || cached->title != shown.title)
        cached = Preview { shown.title, model_.previewName(shown) };
    // An empty outer optional means not worked out yet, an empty fileName that the title gives no
    // name, so that result is cached too.
    return cached->fileName;
}

QVariant BatchItemModel::data(const QModelIndex& index, int role) const
{
    const BatchItem* shown = item(index.row());
    if (!shown)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case originalNameRole:
        // Verbatim: the name the file had when it was analysed.
        return QString::fromStdString(shown->proposal.url.filename().string());
    case Qt::EditRole:
    case titleRole:
        return QString::fromStdString(shown->title);
    case previewRole: {
        const std::optional<std::string>& name = preview(index.row());
        return name ? QString::fromStdString(*name) : QString();
    }
    case Qt::CheckStateRole:
        return shown->selected ? Qt::Checked : Qt::Unchecked;
    case stateRole:
        return static_cast<int>(shown->state.stateCase());
    case outcomeRole:
        return QString::fromStdString(shown->state.text());
    case confidenceRole:
        return QString::fromStdString(text::formatPercent(shown->proposal.confidence));
    case Qt::ToolTipRole:
        return localized("Part du titre retrouvée dans le texte du fichier");
    case fileRole:
        return QString::fromStdString(shown->proposal.url.string());
    default:
        return {};
    }
}

bool BatchItemModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const BatchItem* shown = item(index.row());
    if (!shown || !isProposed(*shown))
        return false;
    const auto position = static_cast<std::size_t>(index.row());
    // The batch says which row changed, and the views hear of it from there.
    if (role == Qt::CheckStateRole) {
        batch_->setSelected(position, value.value<Qt::CheckState>() == Qt::Checked);
        return true;
    }
    if (role == Qt::EditRole || role == titleRole) {
        batch_->setTitle(position, value.toString().toStdString());
        return true;
    }
    return false;
}

Qt::ItemFlags BatchItemModel::flags(const QModelIndex& index) const
{
    const BatchItem* shown = item(index.row());
    if (!shown)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (isProposed(*shown))
        flags |= Qt::ItemIsEditable | Qt::ItemIsUserCheckable;
    return flags;
}

} // namespace lumaro::ui
