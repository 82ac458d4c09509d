#include "ui/RecentSection.h"

#include "ui/RecordRow.h"
#include "ui/SectionTitle.h"
#include "ui/Texts.h"

#include <QLabel>

#include <QVBoxLayout>

#include <algorithm>

namespace lumaro::ui {

RecentSection::RecentSection(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("recentSection"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(6);
    column_->addWidget(sectionTitle(localized("Récents"), QStringLiteral("recentTitle"), this));
}

void RecentSection::refresh(const std::vector<std::shared_ptr<RenameRecord>>& records)
{
    const std::size_t count = std::min(records.size(), shownRecords);
    bool same = rows_.size() == count;
    for (std::size_t index = 0; same && index < count; ++index)
        same = rows_[index]->record() == records[index];
    if (same) {
        // Dates are relative to now: each drawing tells them afresh.
        for (RecordRow* row : rows_)
            row->refresh();
        return;
    }
    for (RecordRow* row : rows_) {
        column_->removeWidget(row);
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    rows_.clear();
    for (std::size_t index = 0; index < count; ++index) {
        auto* row = new RecordRow(records[index], this);
        connect(row, &RecordRow::undoRequested, this, &RecentSection::undoRequested);
        connect(row, &RecordRow::revealRequested, this, &RecentSection::revealRequested);
        column_->addWidget(row);
        rows_.push_back(row);
    }
}

} // namespace lumaro::ui
