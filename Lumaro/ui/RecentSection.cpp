#include "ui/RecentSection.h"

#include "text/NumberFormats.h"
#include "ui/NeutralFocus.h"
#include "ui/RecordRow.h"
#include "ui/SectionTitle.h"
#include "ui/Texts.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace lumaro::ui {

RecentSection::RecentSection(QWidget* parent)
    : QWidget(parent)
    , clock_([] { return std::chrono::system_clock::now(); })
{
    setObjectName(QStringLiteral("recentSection"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(6);
    column_->addWidget(sectionTitle(localized("Récents"), QStringLiteral("recentTitle"), this));

    dates_ = new QTimer(this);
    dates_->setObjectName(QStringLiteral("dateRefresh"));
    dates_->setSingleShot(true);
    dates_->setTimerType(Qt::PreciseTimer);
    connect(dates_, &QTimer::timeout, this, &RecentSection::refreshDates);
}

void RecentSection::refresh(const std::vector<std::shared_ptr<RenameRecord>>& records)
{
    const std::size_t count = std::min(records.size(), shownRecords);
    // Each row stays with its record: a new rename makes one row and lets the oldest go,
    // rather than making all five again at every commit.
    std::vector<RecordRow*> shown;
    shown.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        const auto kept = std::find_if(rows_.begin(), rows_.end(),
            [&](const RecordRow* row) { return row->record() == records[index]; });
        if (kept == rows_.end()) {
            shown.push_back(makeRow(records[index]));
            continue;
        }
        shown.push_back(*kept);
        rows_.erase(kept);
    }
    removeRows();
    rows_ = std::move(shown);
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        // Below the section's title.
        const int position = static_cast<int>(index) + 1;
        RecordRow* row = rows_[index];
        if (column_->indexOf(row) != position) {
            column_->removeWidget(row);
            column_->insertWidget(position, row);
        }
        // Shown now rather than at the layout's later turn, so the window measures it at once.
        row->show();
    }
    // A kept row may show a record whose state changed; every date is relative to now.
    refreshDates();
}

RecordRow* RecentSection::makeRow(const std::shared_ptr<RenameRecord>& record)
{
    auto* row = new RecordRow(record, this, clock_);
    connect(row, &RecordRow::undoRequested, this, &RecentSection::undoRequested);
    connect(row, &RecordRow::revealRequested, this, &RecentSection::revealRequested);
    return row;
}

void RecentSection::setClock(WallClock clock)
{
    clock_ = std::move(clock);
    std::vector<std::shared_ptr<RenameRecord>> records;
    for (const RecordRow* row : rows_)
        records.push_back(row->record());
    // The rows keep the clock they were made with.
    removeRows();
    refresh(records);
}

void RecentSection::removeRows()
{
    for (RecordRow* row : rows_) {
        moveFocusOutOf(*row);
        column_->removeWidget(row);
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    rows_.clear();
}

void RecentSection::refreshDates()
{
    for (RecordRow* row : rows_)
        row->refresh();
    scheduleDates();
}

void RecentSection::scheduleDates()
{
    if (!isVisible() || rows_.empty()) {
        dates_->stop();
        return;
    }
    const auto now = clock_();
    // At least once an hour, so a clock set anew or a night asleep is caught up with.
    std::chrono::milliseconds soonest = std::chrono::hours(1);
    for (const RecordRow* row : rows_)
        soonest = std::min(soonest, text::relativeDateUnchangedFor(row->record()->date(), now));
    dates_->start(soonest);
}

void RecentSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshDates();
}

void RecentSection::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    dates_->stop();
}

} // namespace lumaro::ui
