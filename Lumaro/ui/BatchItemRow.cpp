/*
 * Shows one batch item as a widget and writes its tick and title back into the batch. The
 * constructor builds the widgets once, then display() fills them and picks one of two stacked
 * pages: the editable title with its preview for a proposed item, an icon with a text otherwise.
 * The row holds the item's id, not the item, so write() looks it up afresh for each change. Only
 * user actions may write: filling the widgets from the batch must not send the same values back.
 */
#include "ui/BatchItemRow.h"

#include "model/AppModel.h"
#include "model/Batch.h"
#include "text/NumberFormats.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/Styles.h"
#include "ui/Texts.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace lumaro::ui {

using Styles::ColourRole;
using Styles::FontRole;

namespace {
// Positions in stateArea_, which follow the order in which build() adds the pages.
constexpr int editPage = 0;
constexpr int outcomePage = 1;
}

BatchItemRow::BatchItemRow(AppModel& model, Batch& batch, const BatchItem& item, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , batch_(batch)
    , id_(item.id())
    , url_(item.proposal.url)
{
    setObjectName(QStringLiteral("batchItemRow"));
    setProperty("itemID", QString::fromStdString(id_.string()));
    build();
    // The original name and the confidence are set once, here; display() does not touch them.
    originalName_->setText(QString::fromStdString(url_.filename().string()));
    confidence_->setText(QString::fromStdString(text::formatPercent(item.proposal.confidence)));
    display(item);
}

void BatchItemRow::build()
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(10);
    selected_ = new QCheckBox(this);
    selected_->setObjectName(QStringLiteral("itemSelected"));
    selected_->setAccessibleName(localized("Renommer"));
    // toggled also fires when code changes the box, which is why display() blocks the signal while
    // it sets it.
    connect(selected_, &QCheckBox::toggled, this,
        [this](bool on) { write([on](BatchItem& item) { item.selected = on; }); });
    row->addWidget(selected_, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    originalName_ = new ElidedLabel(this);
    originalName_->setObjectName(QStringLiteral("itemOriginalName"));
    Styles::apply(*originalName_, FontRole::caption, ColourRole::secondary);
    texts->addWidget(originalName_);

    stateArea_ = new QStackedWidget(this);
    auto* edit = new QWidget(stateArea_);
    auto* editLines = new QVBoxLayout(edit);
    editLines->setContentsMargins(0, 0, 0, 0);
    editLines->setSpacing(3);
    title_ = new QLineEdit(edit);
    title_->setObjectName(QStringLiteral("itemTitle"));
    title_->setPlaceholderText(localized("Titre"));
    title_->setFrame(false);
    title_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; padding: 0; }"));
    QFont titleFont = Styles::font(FontRole::callout);
    titleFont.setWeight(QFont::Medium);
    title_->setFont(titleFont);
    // textEdited fires for typing but not for setText(), so display() can fill the field without
    // writing to the batch.
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& text) {
        write([&text](BatchItem& item) { item.title = text.toStdString(); });
    });
    preview_ = new ElidedLabel(edit);
    preview_->setObjectName(QStringLiteral("itemPreview"));
    editLines->addWidget(title_);
    editLines->addWidget(preview_);
    stateArea_->addWidget(edit);
    // Must come second to match outcomePage, and after stateArea_ is created, since buildOutcome()
    // uses it as parent.
    stateArea_->addWidget(buildOutcome());
    texts->addWidget(stateArea_);
    row->addLayout(texts, 1);

    confidence_ = new QLabel(this);
    confidence_->setObjectName(QStringLiteral("itemConfidence"));
    Styles::apply(*confidence_, FontRole::caption, ColourRole::secondary);
    confidence_->setToolTip(localized("Part du titre retrouvée dans le texte du fichier"));
    row->addWidget(confidence_, 0, Qt::AlignTop);

    reveal_ = new QAction(localized("Afficher dans le gestionnaire de fichiers"), this);
    reveal_->setObjectName(QStringLiteral("revealAction"));
    connect(reveal_, &QAction::triggered, this, [this] { emit revealRequested(url_); });
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

QWidget* BatchItemRow::buildOutcome()
{
    auto* outcome = new QWidget(stateArea_);
    auto* line = new QHBoxLayout(outcome);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    outcomeIcon_ = new QLabel(outcome);
    outcomeText_ = new QLabel(outcome);
    outcomeText_->setObjectName(QStringLiteral("itemOutcome"));
    // The text is a file name or a message, and a label left to guess the format could take parts
    // of it for markup.
    outcomeText_->setTextFormat(Qt::PlainText);
    line->addWidget(outcomeIcon_);
    line->addWidget(outcomeText_, 1);
    return outcome;
}

void BatchItemRow::display(const BatchItem& item)
{
    const bool proposed = item.state.stateCase() == BatchItem::State::Case::proposed;
    {
        // Without this, setChecked() would emit toggled and write the item back into the batch
        // while it is being displayed.
        const QSignalBlocker quiet(selected_);
        selected_->setChecked(item.selected);
    }
    selected_->setEnabled(proposed);
    // A renamed or failed row has an empty context menu, which Qt then does not open.
    if (proposed && !actions().contains(reveal_))
        addAction(reveal_);
    else if (!proposed)
        removeAction(reveal_);
    if (proposed) {
        stateArea_->setCurrentIndex(editPage);
        // Setting even the same text would move the cursor to the end, so after a keystroke that
        // came from this field the text is left alone.
        if (title_->text().toStdString() != item.title)
            title_->setText(QString::fromStdString(item.title));
        showPreview(item);
        return;
    }
    stateArea_->setCurrentIndex(outcomePage);
    const bool renamed = item.state.stateCase() == BatchItem::State::Case::renamed;
    const ColourRole colour = renamed ? ColourRole::green : ColourRole::orange;
    const QColor tint = Styles::colour(colour, palette());
    outcomeIcon_->setPixmap(Icons::tinted(
        renamed ? Symbol::acceptedRecord : Symbol::failedRecord, tint, 14, devicePixelRatioF()));
    outcomeText_->setText(QString::fromStdString(item.state.text()));
    Styles::apply(*outcomeText_, FontRole::callout, colour);
}

void BatchItemRow::showPreview(const BatchItem& item)
{
    // previewedTitle_ starts without a value, which differs from any title, so the first call
    // computes the preview even for an empty title.
    if (previewedTitle_ == item.title)
        return;
    previewedTitle_ = item.title;
    const std::optional<std::string> name = model_.previewName(item);
    // No name means the title gives none: the line then shows a message in red, and the "empty"
    // property records it on the widget.
    preview_->setText(name ? QString::fromStdString(*name) : localized("Titre vide."));
    Styles::apply(*preview_, FontRole::caption, name ? ColourRole::secondary : ColourRole::red);
    preview_->setProperty("empty", !name.has_value());
}

template <class Change> void BatchItemRow::write(Change&& change)
{
    // The item may have left the batch since the row was made; the change is then dropped.
    const BatchItem* current = batch_.item(id_);
    if (!current)
        return;
    // Starting from a copy of the item as it stands now keeps its other fields: ticking the box
    // does not bring back an older title. The batch sees the change only through setItem().
    BatchItem changed = *current;
    change(changed);
    batch_.setItem(std::move(changed));
}

} // namespace lumaro::ui
