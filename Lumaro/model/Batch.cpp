#include "model/Batch.h"

#include <algorithm>

namespace lumaro {

Batch::Batch(std::string folderName, std::filesystem::path url, bool access, QObject* parent)
    : QObject(parent), id_(Uuid::random()), folderName_(std::move(folderName)), url_(std::move(url)), access_(access)
{
}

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

void Batch::setItems(std::vector<Item> value) { assign(items_, std::move(value), &Batch::itemsChanged); }

void Batch::appendItem(Item item)
{
    items_.push_back(std::move(item));
    emit itemsChanged();
}

bool Batch::setItem(Item item)
{
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const Item& each) { return each.id() == item.id(); });
    if (found == items_.end()) {
        return false;
    }
    if (*found != item) {
        *found = std::move(item);
        emit itemsChanged();
    }
    return true;
}

const Batch::Item* Batch::item(const Uuid& id) const
{
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const Item& each) { return each.id() == id; });
    return found == items_.end() ? nullptr : &*found;
}

void Batch::setCancelled(bool value) { assign(cancelled_, value, &Batch::cancelledChanged); }

void Batch::setWellNamed(std::vector<std::filesystem::path> value)
{
    assign(wellNamed_, std::move(value), &Batch::wellNamedChanged);
}

void Batch::appendWellNamed(std::filesystem::path file)
{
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

std::int64_t Batch::renamedCount() const
{
    return std::count_if(items_.begin(), items_.end(),
        [](const Item& item) { return item.state.stateCase() == Item::State::Case::renamed; });
}

} // namespace lumaro
