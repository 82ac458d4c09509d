/*
 * Shows the current batch with its progress, its list and its actions, or an empty page when there
 * is none. attach() follows the model from one batch to the next and connects its signals; each of
 * them ends in refresh(), which picks the page and fills it from the batch as it stands. Buttons
 * only call the model or the batch, and their effect comes back through those signals. Frequent
 * signals pass through batchRedraws_, so a long run does not redraw the window at every file. The
 * list has its own model, which follows the batch separately.
 */
#include "ui/BatchWindow.h"

#include "model/AppModel.h"
#include "model/Batch.h"
#include "text/NumberFormats.h"
#include "ui/BatchItemModel.h"
#include "ui/BatchItemView.h"
#include "ui/Icons.h"
#include "ui/RedrawThrottle.h"
#include "ui/SkippedSummary.h"
#include "ui/Styles.h"
#include "ui/Texts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace lumaro::ui {

using Styles::ColourRole;
using Styles::FontRole;

namespace {

constexpr int batchWidth = 680;
constexpr int batchMinimumHeight = 420;

// Return belongs to the window's shortcuts, so autoDefault is off to keep a focused button from
// claiming it. The text may hold a %1, which showFooter() fills in.
QPushButton* button(const char* text, const char* objectName, QWidget* parent)
{
    auto* made = new QPushButton(localized(text), parent);
    made->setObjectName(QString::fromLatin1(objectName));
    made->setAutoDefault(false);
    return made;
}

// Plain text, since some of these lines show values that are not fixed and must not be read as
// markup.
QLabel* secondaryLine(const char* objectName, FontRole font, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setTextFormat(Qt::PlainText);
    Styles::apply(*label, font, ColourRole::secondary);
    return label;
}

} // namespace

BatchWindow::BatchWindow(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("batchWindow"));
    setWindowTitle(localized("Fichiers existants"));
    pages_ = new QStackedLayout(this);
    pages_->addWidget(emptyPage_ = buildEmptyState());
    pages_->addWidget(batchPage_ = buildBatchPage());
    // Has to exist before attach() below, which connects batch signals to it.
    batchRedraws_ = new RedrawThrottle([this] { refresh(); }, this);
    // Return renames the selection from anywhere in the window, a title field included.
    for (const auto key : { Qt::Key_Return, Qt::Key_Enter }) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // The button as the batch is now, not as last drawn.
            batchRedraws_->flush();
            // While a batch is shown, this is the rule set by showFooter(): something is selected
            // and no renaming is running.
            if (apply_->isEnabled())
                apply();
        });
    }
    // Connected after the item model made its own connection in buildListArea(), so the rows
    // already belong to the new batch when the window redraws.
    connect(&model_, &AppModel::batchChanged, this, &BatchWindow::attach);
    connect(&model_, &AppModel::autoThresholdChanged, this, &BatchWindow::refresh);
    attach();
}

BatchWindow::~BatchWindow()
{
    // The batch is held through a shared pointer and may outlive the window, so the window stops
    // listening before its members are gone.
    if (batch_)
        batch_->disconnect(this);
}

QWidget* BatchWindow::buildEmptyState()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("batchEmptyState"));
    auto* column = new QVBoxLayout(page);
    // This stretch and the one at the end share the spare height, which keeps the three labels in
    // the middle.
    column->addStretch(1);
    auto* icon = new QLabel(page);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(Icons::tinted(
        Symbol::batch, Styles::colour(ColourRole::secondary, palette()), 40, devicePixelRatioF()));
    auto* title = new QLabel(localized("Aucune analyse en cours"), page);
    title->setObjectName(QStringLiteral("emptyTitle"));
    QFont big = Styles::font(FontRole::headline);
    big.setPointSizeF(big.pointSizeF() + 4);
    title->setFont(big);
    auto* description = secondaryLine("emptyDescription", FontRole::body, page);
    description->setText(localized("Lancez l'analyse d'un dossier depuis les réglages."));
    for (QLabel* label : { icon, title, description }) {
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    }
    column->addStretch(1);
    return page;
}

QWidget* BatchWindow::buildBatchPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("batchLayout"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(buildHeader());
    // Only the list stretches: extra window height goes to it, while header, summary and footer
    // keep theirs.
    column->addWidget(buildListArea(), 1);
    column->addWidget(summary_ = new SkippedSummary(model_, page));
    column->addWidget(buildFooter());
    return page;
}

QWidget* BatchWindow::buildHeader()
{
    auto* header = new QWidget(this);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    title_ = new QLabel(header);
    title_->setObjectName(QStringLiteral("batchTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Styles::font(FontRole::headline));
    column->addWidget(title_);

    progressRow_ = new QWidget(header);
    progressRow_->setObjectName(QStringLiteral("progressRow"));
    auto* line = new QHBoxLayout(progressRow_);
    line->setContentsMargins(0, 0, 0, 0);
    progress_ = new QProgressBar(progressRow_);
    progress_->setObjectName(QStringLiteral("progressBar"));
    progress_->setTextVisible(false);
    // The interface font, whose figures are all of one width, so the count does not jitter.
    progressText_ = secondaryLine("progressText", FontRole::body, progressRow_);
    stop_ = button("Arrêter", "stopButton", progressRow_);
    connect(stop_, &QPushButton::clicked, this, [this] { model_.stopBatch(); });
    line->addWidget(progress_, 1);
    line->addWidget(progressText_);
    line->addWidget(stop_);
    column->addWidget(progressRow_);

    countLine_ = secondaryLine("countLine", FontRole::callout, header);
    column->addWidget(countLine_);
    return header;
}

QWidget* BatchWindow::buildListArea()
{
    auto* area = new QFrame(this);
    area->setObjectName(QStringLiteral("listArea"));
    area->setMinimumHeight(160);
    QColor fill = Styles::colour(ColourRole::secondary, palette());
    // About a tenth opaque (0.3 * 0.35 = 0.105), so the window's background shows through. HexArgb
    // below carries this alpha into the style sheet, which a plain #RRGGBB name would lose.
    fill.setAlphaF(0.3 * 0.35);
    // The selector matches the object name set above, which keeps the fill and the round corners
    // off the widgets inside.
    area->setStyleSheet(
        QStringLiteral("#listArea { background: %1; border-radius: 8px; }").arg(fill.name(QColor::HexArgb)));
    auto* inside = new QVBoxLayout(area);
    inside->setContentsMargins(0, 0, 0, 0);
    listPages_ = new QStackedWidget(area);
    placeholder_ = secondaryLine("listPlaceholder", FontRole::body, listPages_);
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setWordWrap(true);
    placeholder_->setMinimumHeight(120);
    // Created before the view, which keeps a reference to it, and owned by the window.
    items_ = new BatchItemModel(model_, this);
    list_ = new BatchItemView(*items_, listPages_);
    list_->setContentsMargins(0, 0, 0, 0);
    connect(list_, &BatchItemView::revealRequested, this, &BatchWindow::revealRequested);
    listPages_->addWidget(placeholder_);
    listPages_->addWidget(list_);
    inside->addWidget(listPages_);
    return area;
}

QWidget* BatchWindow::buildFooter()
{
    auto* footer = new QWidget(this);
    auto* line = new QHBoxLayout(footer);
    line->setContentsMargins(0, 0, 0, 0);
    checkAbove_ = button("Cocher ≥ %1", "checkAboveButton", footer);
    connect(checkAbove_, &QPushButton::clicked, this, &BatchWindow::checkAboveThreshold);
    uncheckAll_ = button("Tout décocher", "uncheckAllButton", footer);
    connect(uncheckAll_, &QPushButton::clicked, this, &BatchWindow::uncheckAll);
    undoBatch_ = button("Annuler ce lot", "undoBatchButton", footer);
    connect(undoBatch_, &QPushButton::clicked, this, [this] { model_.undoBatch(); });
    close_ = button("Fermer", "closeButton", footer);
    connect(close_, &QPushButton::clicked, this, &BatchWindow::closeBatch);
    apply_ = button("Renommer (%1)", "applyButton", footer);
    // Marks the main action for the eye; the key itself is handled by the shortcuts of the
    // constructor.
    apply_->setDefault(true);
    connect(apply_, &QPushButton::clicked, this, &BatchWindow::apply);
    line->addWidget(checkAbove_);
    line->addWidget(uncheckAll_);
    line->addStretch(1);
    line->addWidget(undoBatch_);
    line->addWidget(close_);
    line->addWidget(apply_);
    return footer;
}

void BatchWindow::attach()
{
    // Also the case at construction when the model has no batch: both pointers are null, and
    // refresh() is still needed to show the empty page.
    if (batch_ == model_.batch()) {
        refresh();
        return;
    }
    if (batch_)
        batch_->disconnect(this);
    batch_ = model_.batch();
    // Each of these changes in constant time what it shows; the rows follow by themselves.
    if (Batch* batch = batch_.get()) {
        // A loop over signals compiles only while they all have the same signature; one that
        // carries an argument needs a connect of its own.
        for (auto signal : { &Batch::totalChanged, &Batch::cancelledChanged, &Batch::renamingChanged })
            connect(batch, signal, batchRedraws_, &RedrawThrottle::now);
        // These come at every file while the batch is analysed or renamed, and are drawn a few
        // times a second then; otherwise at once.
        for (auto signal : { &Batch::analysedChanged, &Batch::itemsChanged, &Batch::wellNamedChanged,
                 &Batch::noTitleBeforeChanged, &Batch::alreadyDoneChanged, &Batch::notLocalChanged,
                 &Batch::subfoldersChanged, &Batch::noTitleChanged })
            connect(batch, signal, this, [this, batch] {
                // Asked at each signal, not once at connection, as the batch moves in and out of
                // these states. A signal that comes after the run has ended is drawn at once, so
                // the final counts do not wait.
                if (batch->isAnalysing() || batch->renaming())
                    batchRedraws_->request();
                else
                    batchRedraws_->now();
            });
    }
    refresh();
}

void BatchWindow::refresh()
{
    if (!batch_) {
        pages_->setCurrentWidget(emptyPage_);
        setMinimumSize(0, 0);
        // Sets minimum and maximum together, so the empty window cannot be resized; the batch page
        // has to undo both.
        setFixedSize(640, 300);
        return;
    }
    pages_->setCurrentWidget(batchPage_);
    setMinimumSize(batchWidth, batchMinimumHeight);
    // Lifts the fixed size of the empty page: the width stays at 680 and the height is free from
    // 420 up.
    setMaximumSize(batchWidth, QWIDGETSIZE_MAX);
    showBatch(*batch_);
}

void BatchWindow::showBatch(const Batch& batch)
{
    showHeader(batch);
    showList(batch);
    summary_->display(batch);
    showFooter(batch);
}

void BatchWindow::showFooter(const Batch& batch)
{
    // The label shows the same threshold that checkAboveThreshold() applies, and
    // autoThresholdChanged refreshes it.
    checkAbove_->setText(localizedArg(
        "Cocher ≥ %1", QString::fromStdString(text::formatPercent(model_.autoThreshold()))));
    // The selection rules change proposed items only.
    const bool anyProposed = batch.proposedCount() > 0;
    checkAbove_->setEnabled(anyProposed);
    uncheckAll_->setEnabled(anyProposed);
    // Appears with the first renamed item, which can be in the middle of a run, and stays disabled
    // until that run ends.
    undoBatch_->setVisible(batch.renamedCount() >= 1);
    // One run at a time: the window shows its outcomes as they come.
    undoBatch_->setEnabled(!batch.renaming());
    const std::int64_t selected = batch.selectedCount();
    // With 3 items selected the button reads "Renommer (3)"; with none it shows 0 and is disabled.
    apply_->setText(localizedCount("Renommer (%1)", "Renommer (%1)", selected));
    apply_->setEnabled(selected > 0 && !batch.renaming());
}

void BatchWindow::showHeader(const Batch& batch)
{
    title_->setText(localizedArg("Fichiers existants de « %1 »", QString::fromStdString(batch.folderName())));
    const bool analysing = batch.isAnalysing();
    // The progress row and the count line take turns, so exactly one of them is visible.
    progressRow_->setVisible(analysing);
    countLine_->setVisible(!analysing);
    if (analysing) {
        // A range of 0 to 0 would turn the bar into a busy indicator, so a total of 0 becomes 0 to
        // 1 and the bar stays empty. With 12 of 40 files done it is 12 in a range of 0 to 40.
        progress_->setRange(0, static_cast<int>(std::max<std::int64_t>(1, batch.total())));
        progress_->setValue(static_cast<int>(batch.analysed()));
        progressText_->setText(QStringLiteral("%1 / %2").arg(batch.analysed()).arg(batch.total()));
        // A cancelled analysis can still be running for a moment; the row stays visible then, but
        // stop cannot be pressed twice.
        stop_->setEnabled(!batch.cancelled());
        return;
    }
    // Reached only when the analysis is over: 5 items out of 40 files read "5 propositions pour 40
    // fichiers analysés".
    const auto items = static_cast<std::int64_t>(batch.items().size());
    countLine_->setText(localizedArg("%1 pour %2", localizedCount("%1 proposition", "%1 propositions", items),
        localizedCount("%1 fichier analysé", "%1 fichiers analysés", batch.total())));
}

void BatchWindow::showList(const Batch& batch)
{
    // The list replaces the placeholder as soon as there is one item, even during the analysis, so
    // proposals can be edited while others arrive.
    if (!batch.items().empty()) {
        listPages_->setCurrentWidget(list_);
        return;
    }
    // An empty list means two things: nothing found yet, or nothing to rename at all.
    placeholder_->setText(batch.isAnalysing()
            ? localized("Analyse en cours…")
            : localized("Aucun fichier à renommer : les noms sont déjà parlants ou ont déjà été traités."));
    listPages_->setCurrentWidget(placeholder_);
}

void BatchWindow::checkAboveThreshold()
{
    // Reads the threshold at the moment of the click. Nothing is redrawn here; the rows and the
    // footer follow the signals of the batch.
    if (batch_)
        batch_->selectAtLeast(model_.autoThreshold());
}

void BatchWindow::uncheckAll()
{
    if (batch_)
        batch_->deselectAll();
}

void BatchWindow::apply() { model_.applyBatch(); }

void BatchWindow::closeBatch()
{
    // The batch goes first, then the window, so reopening shows the empty panel.
    model_.closeBatch();
    QWidget::close();
}

} // namespace lumaro::ui
