/*
 * Builds the widgets of one record once, then fills them from the record's state each time
 * refresh() runs. The constructor ties the record's changed signal to refresh() and calls it once
 * at the end, so a change of status reaches symbol, name, date, undo button and menu by one path.
 * The row carries out nothing itself: the undo button and the menu item only emit a signal with
 * the record or its file.
 */
#include "ui/RecordRow.h"

#include "text/NumberFormats.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/Styles.h"
#include "ui/SymbolButton.h"
#include "ui/Texts.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumaro::ui {

using Styles::ColourRole;
using Styles::FontRole;

namespace {

struct StatusLook {
    Symbol symbol;
    ColourRole colour;
};

// Only done splits further, by whether the rename was automatic. Failed leaves the switch for the
// last return, so each path yields a look without a default case.
StatusLook look(const RenameRecord& record)
{
    switch (record.status()) {
    case RenameRecord::Status::pending:
        return { Symbol::pendingRecord, ColourRole::secondary };
    case RenameRecord::Status::done:
        return { record.automatic() ? Symbol::automaticRecord : Symbol::acceptedRecord, ColourRole::green };
    case RenameRecord::Status::undone:
        return { Symbol::undoneRecord, ColourRole::secondary };
    case RenameRecord::Status::failed:
        break;
    }
    return { Symbol::failedRecord, ColourRole::orange };
}

} // namespace

// The shared pointer keeps the record alive as long as the row, so the raw pointer sent with
// undoRequested is valid when emitted. An empty clock is replaced here, as calling an empty
// std::function in refresh() would throw.
RecordRow::RecordRow(std::shared_ptr<RenameRecord> record, QWidget* parent, WallClock clock)
    : QWidget(parent)
    , record_(std::move(record))
    , clock_(clock ? std::move(clock) : WallClock([] { return std::chrono::system_clock::now(); }))
{
    setObjectName(QStringLiteral("recordRow"));
    setProperty("recordID", QString::fromStdString(record_->id().string()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    symbol_ = new QLabel(this);
    symbol_->setObjectName(QStringLiteral("statusSymbol"));
    symbol_->setFixedWidth(14);
    symbol_->setAlignment(Qt::AlignCenter);
    row->addWidget(symbol_);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    name_ = new ElidedLabel(this);
    name_->setObjectName(QStringLiteral("recordName"));
    name_->setFont(Styles::font(FontRole::callout));
    date_ = new QLabel(this);
    date_->setObjectName(QStringLiteral("recordDate"));
    Styles::apply(*date_, FontRole::caption2, ColourRole::secondary);
    lines->addWidget(name_);
    lines->addWidget(date_);
    row->addLayout(lines, 1);

    undoButton_ = symbolButton(Symbol::undo, QString(), Styles::colour(ColourRole::secondary, palette()),
        QStringLiteral("undoButton"), this);
    row->addWidget(undoButton_);
    connect(undoButton_, &QToolButton::clicked, this, [this] { emit undoRequested(record_.get()); });

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("rowMenu"));
    // Made as a child of the menu but not yet put in it: refresh() adds it or takes it out by
    // status.
    reveal_ = new QAction(localized("Afficher dans le gestionnaire de fichiers"), menu_);
    reveal_->setObjectName(QStringLiteral("revealAction"));
    connect(reveal_, &QAction::triggered, this, [this] { emit revealRequested(record_->url()); });

    connect(record_.get(), &StoredRecord::changed, this, &RecordRow::refresh);
    refresh();
}

Symbol RecordRow::statusSymbol() const { return look(*record_).symbol; }

void RecordRow::refresh()
{
    const StatusLook status = look(*record_);
    symbol_->setPixmap(Icons::tinted(status.symbol, Styles::colour(status.colour, palette()), 14, devicePixelRatioF()));
    symbol_->setProperty("symbolColour", Styles::colour(status.colour, palette()).name());
    const bool undone = record_->status() == RenameRecord::Status::undone;
    // With a.pdf renamed to b.pdf, an undone record shows a.pdf; pending, done and failed ones
    // show b.pdf.
    name_->setText(verbatim(undone ? record_->originalName() : record_->newName()));
    date_->setText(QString::fromStdString(text::relativeDate(record_->date(), clock_())));

    const bool done = record_->status() == RenameRecord::Status::done;
    undoButton_->setVisible(done);
    const QString tooltip = localizedArg("Annuler : « %1 »", verbatim(record_->originalName()));
    undoButton_->setToolTip(tooltip);
    undoButton_->setAccessibleName(tooltip);
    // refresh() can run many times in one status: adding an action the menu already holds leaves a
    // single entry, and removing it does not delete it, so it can come back.
    if (done)
        menu_->addAction(reveal_);
    else
        menu_->removeAction(reveal_);
}

void RecordRow::contextMenuEvent(QContextMenuEvent* event)
{
    if (!menu_->actions().isEmpty())
        menu_->popup(event->globalPos());
}

} // namespace lumaro::ui
