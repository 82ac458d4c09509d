#include "ui/MenuWindow.h"

#include "model/AppModel.h"
#include "store/LiveQuery.h"
#include "ui/BatchRow.h"
#include "ui/ErrorBanner.h"
#include "ui/Icons.h"
#include "ui/MenuHeader.h"
#include "ui/NeutralFocus.h"
#include "ui/PendingRow.h"
#include "ui/PendingSection.h"
#include "ui/RecentSection.h"
#include "ui/RedrawThrottle.h"
#include "ui/Styles.h"
#include "ui/SymbolButton.h"
#include "ui/Texts.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumaro::ui {

using Styles::ColourRole;
using Styles::FontRole;

namespace {

    // An element that goes takes its controls with it, not the keyboard focus.
    void showIf(QWidget& element, bool shown)
    {
        if (!shown)
            moveFocusOutOf(element);
        element.setVisible(shown);
    }

} // namespace

MenuWindow::MenuWindow(AppModel& model, LiveRecords& records, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , records_(records)
{
    setObjectName(QStringLiteral("menuWindow"));
    setWindowTitle(QStringLiteral("Lumaro"));
    batchRedraws_ = new RedrawThrottle([this] { showBatchRow(); }, this);
    streamRedraws_ = new RedrawThrottle([this] { refresh(); }, this);
    build();
    connectModel();
    refresh();
}

void MenuWindow::build()
{
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(12, 12, 12, 12);
    column_->setSpacing(10);

    header_ = new MenuHeader(this);
    banner_ = new ErrorBanner(this);
    batchRow_ = new BatchRow(this);
    pending_ = new PendingSection(this);
    recent_ = new RecentSection(this);
    emptyState_ = new QLabel(this);
    emptyState_->setObjectName(QStringLiteral("emptyState"));
    emptyState_->setContentsMargins(0, 6, 0, 6);
    Styles::apply(*emptyState_, FontRole::callout, ColourRole::secondary);
    auto* divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);

    for (QWidget* element : { static_cast<QWidget*>(header_), static_cast<QWidget*>(banner_),
             static_cast<QWidget*>(batchRow_), static_cast<QWidget*>(pending_), static_cast<QWidget*>(recent_),
             static_cast<QWidget*>(emptyState_), static_cast<QWidget*>(divider), buildFooter() })
        column_->addWidget(element);

    connect(header_, &MenuHeader::addFolderRequested, this, [this] { model_.chooseFolder(); });
    connect(banner_, &ErrorBanner::closeRequested, this, [this] { model_.clearLastError(); });
    connect(batchRow_, &BatchRow::clicked, this, [this] { emit openWindowRequested(QStringLiteral("batch")); });
    connect(pending_, &PendingSection::acceptRequested, this,
        [this](const Uuid& id, const std::optional<std::string>& title) { model_.accept(id, title); });
    connect(pending_, &PendingSection::ignoreRequested, this,
        [this](const Uuid& id) { model_.ignore(id); });
    connect(pending_, &PendingSection::ignoreAllRequested, this, [this] { model_.ignoreAll(); });
    connect(pending_, &PendingSection::revealRequested, this, &MenuWindow::revealRequested);
    connect(pending_, &PendingSection::rowResized, this, &MenuWindow::fitHeight);
    connect(recent_, &RecentSection::undoRequested, this,
        [this](RenameRecord* record) { model_.undo(*record); });
    connect(recent_, &RecentSection::revealRequested, this, &MenuWindow::revealRequested);
}

QWidget* MenuWindow::buildFooter()
{
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("footer"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    pause_ = new QCheckBox(localized("Pause"), footer);
    pause_->setObjectName(QStringLiteral("pauseSwitch"));
    pause_->setFont(Styles::font(FontRole::callout));
    row->addWidget(pause_);
    row->addStretch(1);
    auto* history = textButton(localized("Historique"), QStringLiteral("historyButton"), footer);
    const QColor primary = Styles::colour(ColourRole::primary, palette());
    auto* settings = symbolButton(Symbol::settings, localized("Réglages"), primary, QStringLiteral("settingsButton"), footer);
    auto* quit = symbolButton(Symbol::quit, localized("Quitter Lumaro"), primary, QStringLiteral("quitButton"), footer);
    row->addWidget(history);
    row->addWidget(settings);
    row->addWidget(quit);

    // The switch only asks; what it shows is the coordinator's value, drawn on its change.
    connect(pause_, &QCheckBox::clicked, this, [this](bool checked) {
        model_.setPaused(checked);
        pause_->setChecked(model_.paused());
    });
    connect(history, &QPushButton::clicked, this, [this] { emit openWindowRequested(QStringLiteral("history")); });
    connect(settings, &QToolButton::clicked, this, &MenuWindow::openSettingsRequested);
    connect(quit, &QToolButton::clicked, this, &MenuWindow::quitRequested);
    return footer;
}

void MenuWindow::connectModel()
{
    const auto redraw = [this] { refresh(); };
    connect(&model_, &AppModel::pendingChanged, this, redraw);
    connect(&model_, &AppModel::batchChanged, this, redraw);
    connect(&model_, &AppModel::modelStatusChanged, this, redraw);
    connect(&model_, &AppModel::lastErrorChanged, this, redraw);
    connect(&model_, &AppModel::pausedChanged, this, redraw);
    connect(&records_, &LiveRecords::changed, this, redraw);
    // The file being read changes twice a file, hundreds of times a second while a batch is
    // analysed.
    connect(&model_, &AppModel::processingNameChanged, streamRedraws_, &RedrawThrottle::request);
    // A folder added anywhere (the welcome window, the settings) changes the header and the
    // empty state's line.
    connect(&model_.folders(), &LiveFolders::changed, this, redraw);
}

void MenuWindow::refresh()
{
    const bool hasFolders = !model_.folders().folders().empty();
    header_->refresh(model_, hasFolders);

    showIf(*banner_, model_.lastError().has_value());
    banner_->setText(model_.lastError() ? verbatim(*model_.lastError()) : QString());

    if (const auto& batch = model_.batch()) {
        // A batch's own counters change without the coordinator's batch changing, as often as
        // a file is analysed: only its row follows them.
        for (auto signal : { &Batch::analysedChanged, &Batch::totalChanged, &Batch::itemsChanged })
            connect(batch.get(), signal, batchRedraws_, &RedrawThrottle::request, Qt::UniqueConnection);
    }
    showBatchRow();

    showIf(*pending_, !model_.pending().empty());
    pending_->refresh(model_.pending());

    const auto& records = records_.records();
    showIf(*recent_, !records.empty());
    recent_->refresh(records);

    emptyState_->setVisible(model_.pending().empty() && records.empty());
    emptyState_->setText(hasFolders ? localized("Les nouveaux fichiers seront renommés ici.")
                                    : localized("Aucun dossier surveillé."));
    pause_->setChecked(model_.paused());
    fitHeight();
}

void MenuWindow::showBatchRow()
{
    const auto& batch = model_.batch();
    showIf(*batchRow_, batch != nullptr);
    if (batch)
        batchRow_->refresh(*batch);
}

bool MenuWindow::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // Some element's size changed, also one a row holds, shown or hidden: the height follows,
    // measured once the layouts have taken the change in.
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return handled;
}

void MenuWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // It opens with the focus on itself, not on the first control, where a Space would act
    // unseen; a title being edited keeps it.
    if (!qobject_cast<QLineEdit*>(focusWidget()))
        setFocus(Qt::OtherFocusReason);
    // Every element is now shown as it will be drawn: measured again before it reaches the screen.
    fitHeight();
}

void MenuWindow::fitHeight()
{
    column_->activate();
    const int height = column_->hasHeightForWidth() ? column_->totalHeightForWidth(fixedWidth)
                                                    : column_->totalSizeHint().height();
    setFixedSize(fixedWidth, height);
}

void MenuWindow::setClock(WallClock clock) { recent_->setClock(std::move(clock)); }

PendingRow* MenuWindow::pendingRow(const Uuid& id) const { return pending_->row(id); }

} // namespace lumaro::ui
