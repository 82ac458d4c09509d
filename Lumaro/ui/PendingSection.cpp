/*
 * Keeps a column of PendingRow widgets in step with a list of proposals and passes the rows'
 * requests on as its own signals. refresh first drops the rows whose id has left the list, then
 * creates, updates and reorders the rest. byID_ finds a row by the text of its id, while rows_
 * holds the same widgets in list order. A decision taken in a row changes nothing here until
 * refresh is called with a new list.
 */
#include "ui/PendingSection.h"

#include "ui/NeutralFocus.h"
#include "ui/PendingRow.h"
#include "ui/SectionTitle.h"
#include "ui/Styles.h"
#include "ui/Texts.h"

#include <QLabel>

#include <QPushButton>
#include <QVBoxLayout>

#include <set>

namespace lumaro::ui {

PendingSection::PendingSection(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pendingSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(sectionTitle(localized("En attente"), QStringLiteral("pendingTitle"), this));
    rows_ = new QVBoxLayout;
    rows_->setSpacing(6);
    column->addLayout(rows_);

    ignoreAll_ = new QPushButton(localized("Tout ignorer"), this);
    ignoreAll_->setObjectName(QStringLiteral("ignoreAllButton"));
    ignoreAll_->setFlat(true);
    ignoreAll_->setAutoDefault(false);
    ignoreAll_->setCursor(Qt::PointingHandCursor);
    ignoreAll_->setFont(Styles::font(Styles::FontRole::caption));
    // A link, with a frame only to show the keyboard focus; a click leaves the focus where it was.
    ignoreAll_->setFocusPolicy(Qt::TabFocus);
    ignoreAll_->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid transparent; border-radius: 3px; "
                       "padding: 0 1px; color: palette(link); text-align: left; }"
                       "QPushButton:focus { border-color: palette(highlight); }"));
    column->addWidget(ignoreAll_, 0, Qt::AlignLeft);
    connect(ignoreAll_, &QPushButton::clicked, this, &PendingSection::ignoreAllRequested);
}

PendingRow* PendingSection::makeRow(const PendingProposal& item)
{
    auto* row = new PendingRow(item, this);
    connect(row, &PendingRow::acceptRequested, this, &PendingSection::acceptRequested);
    connect(row, &PendingRow::ignoreRequested, this, &PendingSection::ignoreRequested);
    connect(row, &PendingRow::revealRequested, this, &PendingSection::revealRequested);
    // Connected once the row is built, so the editingChanged its constructor emits goes unheard
    // and only later mode changes are reported.
    connect(row, &PendingRow::editingChanged, this, &PendingSection::rowResized);
    return row;
}

void PendingSection::refresh(const std::vector<PendingProposal>& pending)
{
    std::set<std::string> present;
    for (const auto& item : pending)
        present.insert(item.id().string());
    for (auto entry = byID_.begin(); entry != byID_.end();) {
        if (present.contains(entry->first)) {
            ++entry;
            continue;
        }
        // Out of the window at once, so nothing finds a row whose proposal has gone.
        moveFocusOutOf(*entry->second);
        rows_->removeWidget(entry->second);
        entry->second->hide();
        entry->second->setParent(nullptr);
        // Deferred because refresh may be running inside a signal of this very row, which must
        // outlive its own handler.
        entry->second->deleteLater();
        entry = byID_.erase(entry);
    }
    int index = 0;
    for (const auto& item : pending) {
        auto [entry, added] = byID_.try_emplace(item.id().string(), nullptr);
        // try_emplace leaves a known id alone, so only a new one gets a row; a known row is
        // updated only if its proposal differs.
        if (added)
            entry->second = makeRow(item);
        else if (!(entry->second->item() == item))
            entry->second->setItem(item);
        // Taking a row out and putting it back at its index also reorders: with A, C in the layout
        // and C, A in the list, C goes to 0, then A to 1. The widget itself is untouched, so an
        // edit under way continues.
        rows_->removeWidget(entry->second);
        rows_->insertWidget(index++, entry->second);
        // A child added to a parent already on screen stays hidden until it is shown.
        entry->second->show();
    }
    // The focus has to leave before the button is hidden, or Qt would choose the next control
    // itself.
    if (pending.size() < 2)
        moveFocusOutOf(*ignoreAll_);
    ignoreAll_->setVisible(pending.size() >= 2);
}

PendingRow* PendingSection::row(const Uuid& id) const
{
    const auto entry = byID_.find(id.string());
    // The pointer holds only until a refresh drops that proposal, so callers should look it up
    // again rather than keep it.
    return entry == byID_.end() ? nullptr : entry->second;
}

} // namespace lumaro::ui
