/*
 * Holds the items of a batch along with an index from id to position and three running counts, all
 * kept in step with the list. Single edits pass through setItemAt and bulk edits through editEach;
 * both take an item's contribution out of the counts, change the item and add it back, while
 * setItems rebuilds everything. Signals are emitted after the data is updated, so a directly
 * connected slot reads the new state.
 */
#include "model/Batch.h"

#include <utility>

namespace lumaro {

namespace {

    bool isProposed(const BatchItem& item)
    {
        return item.state.stateCase() == BatchItem::State::Case::proposed;
    }

} // namespace

Batch::Batch(std::string folderName, std::filesystem::path url, bool access, QObject* parent)
    : QObject(parent), id_(Uuid::random()), folderName_(std::move(folderName)), url_(std::move(url)), access_(access)
{
}

// Stores before emitting, and does neither when the value is equal. The signal comes as a member
// pointer, so one body serves all the plain fields.
template <typename T>
void Batch::assign(T& field, T value, void (Batch::*changed)())
{
    if (field == value) {
        return;
    }
    field = std::move(value);
    emit(this->*changed)();
}

void Batch::setTotal(std::int64_t value) { assign(total_, value, &Batch::totalChanged); }

void Batch::setAnalysed(std::int64_t value) { assign(analysed_, value, &Batch::analysedChanged); }

// Must be called with -1 before an item changes and +1 after, or the counts drift. A selected item
// that is proposed adds to two counts; once renamed it adds only to renamedCount_, even though its
// flag is still set.
void Batch::count(const Item& item, int sign)
{
    const bool proposed = isProposed(item);
    proposedCount_ += proposed ? sign : 0;
    selectedCount_ += proposed && item.selected ? sign : 0;
    renamedCount_ += item.state.stateCase() == Item::State::Case::renamed ? sign : 0;
}

void Batch::recount()
{
    selectedCount_ = renamedCount_ = proposedCount_ = 0;
    positions_.clear();
    for (std::size_t index = 0; index < items_.size(); ++index) {
        count(items_[index], +1);
        // Should two items share an id, the later position wins.
        positions_[items_[index].id()] = index;
    }
}

void Batch::setItems(std::vector<Item> value)
{
    if (items_ == value)
        return;
    items_ = std::move(value);
    recount();
    emit itemsReplaced();
    emit itemsChanged();
}

void Batch::appendItem(Item item)
{
    count(item, +1);
    // Done before the push and the move: the current size is the new item's position, and the id
    // is still readable. With 3 items held, the new one gets position 3 and the signal reports 3
    // to 3.
    positions_[item.id()] = items_.size();
    items_.push_back(std::move(item));
    const auto last = static_cast<qsizetype>(items_.size()) - 1;
    emit itemsAppended(last, last);
    emit itemsChanged();
}

bool Batch::setItem(Item item)
{
    const std::optional<std::size_t> index = indexOf(item.id());
    if (!index)
        return false;
    setItemAt(*index, std::move(item));
    return true;
}

void Batch::setItemAt(std::size_t index, Item item)
{
    if (index >= items_.size() || items_[index] == item)
        return;
    Item& held = items_[index];
    count(held, -1);
    // The replacement may bear another id; the old entry is then removed so that a lookup cannot
    // lead to the wrong item.
    if (held.id() != item.id()) {
        positions_.erase(held.id());
        positions_[item.id()] = index;
    }
    held = std::move(item);
    count(held, +1);
    emit itemsUpdated(static_cast<qsizetype>(index), static_cast<qsizetype>(index));
    emit itemsChanged();
}

void Batch::setTitle(std::size_t index, std::string title)
{
    if (index >= items_.size())
        return;
    // Edits a copy, so setItemAt can compare it with the held item and stay silent when the title
    // is the same.
    Item item = items_[index];
    item.title = std::move(title);
    setItemAt(index, std::move(item));
}

void Batch::setSelected(std::size_t index, bool selected)
{
    if (index >= items_.size())
        return;
    Item item = items_[index];
    item.selected = selected;
    setItemAt(index, std::move(item));
}

const Batch::Item* Batch::item(const Uuid& id) const
{
    const std::optional<std::size_t> index = indexOf(id);
    return index ? &items_[*index] : nullptr;
}

std::optional<std::size_t> Batch::indexOf(const Uuid& id) const
{
    const auto found = positions_.find(id);
    if (found == positions_.end())
        return std::nullopt;
    return found->second;
}

// The edit must leave the item's id alone, since positions_ is not updated here. It must also
// report truthfully: a change reported as false is counted but never signalled. If items 2 and 5
// change, one signal covers 2 to 5, including the untouched ones between.
template <class Edit> void Batch::editEach(Edit edit)
{
    std::optional<std::size_t> first;
    std::size_t last = 0;
    for (std::size_t index = 0; index < items_.size(); ++index) {
        Item& item = items_[index];
        count(item, -1);
        const bool changed = edit(item);
        count(item, +1);
        if (!changed)
            continue;
        if (!first)
            first = index;
        last = index;
    }
    if (!first)
        return;
    emit itemsUpdated(static_cast<qsizetype>(*first), static_cast<qsizetype>(last));
    emit itemsChanged();
}

void Batch::selectAtLeast(double threshold)
{
    editEach([threshold](Item& item) {
        // The limit is inclusive: at a threshold of 0.6, a confidence of 0.6 selects the item and
        // 0.59 deselects it.
        const bool selected = threshold <= item.proposal.confidence;
        if (!isProposed(item) || item.selected == selected)
            return false;
        item.selected = selected;
        return true;
    });
}

void Batch::deselectAll()
{
    // exchange returns the old flag, which is true exactly for the items this call changes.
    editEach([](Item& item) { return std::exchange(item.selected, false); });
}

void Batch::proposeRenamedAgain()
{
    editEach([](Item& item) {
        if (item.state.stateCase() != Item::State::Case::renamed)
            return false;
        item.state = Item::State::proposed();
        return true;
    });
}

void Batch::setCancelled(bool value) { assign(cancelled_, value, &Batch::cancelledChanged); }

void Batch::setRenaming(bool value) { assign(renaming_, value, &Batch::renamingChanged); }

void Batch::setWellNamed(std::vector<std::filesystem::path> value)
{
    assign(wellNamed_, std::move(value), &Batch::wellNamedChanged);
}

void Batch::appendWellNamed(std::filesystem::path file)
{
    // An append always changes the list, so no comparison is needed before the signal.
    wellNamed_.push_back(std::move(file));
    emit wellNamedChanged();
}

void Batch::setNoTitleBefore(std::vector<std::filesystem::path> value)
{
    assign(noTitleBefore_, std::move(value), &Batch::noTitleBeforeChanged);
}

void Batch::appendNoTitleBefore(std::filesystem::path file)
{
    noTitleBefore_.push_back(std::move(file));
    emit noTitleBeforeChanged();
}

void Batch::setAlreadyDone(std::int64_t value) { assign(alreadyDone_, value, &Batch::alreadyDoneChanged); }

void Batch::setNotLocal(std::int64_t value) { assign(notLocal_, value, &Batch::notLocalChanged); }

void Batch::setSubfolders(std::int64_t value) { assign(subfolders_, value, &Batch::subfoldersChanged); }

void Batch::setNoTitle(std::int64_t value) { assign(noTitle_, value, &Batch::noTitleChanged); }

} // namespace lumaro
