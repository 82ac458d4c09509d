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
    bool same = rows_.size() == count;
    for (std::size_t index = 0; same && index < count; ++index)
        same = rows_[index]->record() == records[index];
    if (same) {
        // Dates are relative to now: each drawing tells them afresh.
        refreshDates();
        return;
    }
    clearRows();
    for (std::size_t index = 0; index < count; ++index) {
        auto* row = new RecordRow(records[index], this, clock_);
        connect(row, &RecordRow::undoRequested, this, &RecentSection::undoRequested);
        connect(row, &RecordRow::revealRequested, this, &RecentSection::revealRequested);
        column_->addWidget(row);
        // Shown now rather than at the layout's later turn, so the window measures it at once.
        row->show();
        rows_.push_back(row);
    }
    scheduleDates();
}

void RecentSection::setClock(WallClock clock)
{
    clock_ = std::move(clock);
    std::vector<std::shared_ptr<RenameRecord>> records;
    for (const RecordRow* row : rows_)
        records.push_back(row->record());
    // The rows keep the clock they were made with.
    clearRows();
    refresh(records);
}

void RecentSection::clearRows()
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
