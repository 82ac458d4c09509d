/*
 * Shows one pending proposal as a rounded card and turns clicks and keys into signals carrying its
 * id; the row never carries out a decision itself. The widgets of both modes are created once by
 * the constructor, and showState picks the visible set from editing_. beginEdit and cancelEdit
 * change that flag, while submitEdit only emits, so the row stays in edit mode until the user
 * cancels or its owner removes it.
 */
#include "ui/PendingRow.h"

#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/NeutralFocus.h"
#include "ui/Styles.h"
#include "ui/SymbolButton.h"
#include "ui/Texts.h"
#include "ui/WrappingLabel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumaro::ui {

using Styles::ColourRole;
using Styles::FontRole;

PendingRow::PendingRow(PendingProposal item, QWidget* parent)
    : QFrame(parent)
    , item_(std::move(item))
{
    setObjectName(QStringLiteral("pendingRow"));
    setProperty("proposalID", QString::fromStdString(item_.id().string()));
    // Must exist before the two line builders run, since they cast layout() to QVBoxLayout and add
    // to it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    buildFirstLine();
    buildSecondLine();
    buildMenu();
    // Comes last because it touches widgets from both lines.
    showState();
}

void PendingRow::buildFirstLine()
{
    fileName_ = new WrappingLabel(2, this);
    fileName_->setObjectName(QStringLiteral("proposedName"));
    QFont font = Styles::font(FontRole::callout);
    font.setWeight(QFont::Medium);
    fileName_->setFont(font);
    fileName_->setText(verbatim(item_.proposal.fileName()));

    titleField_ = new QLineEdit(this);
    titleField_->setObjectName(QStringLiteral("titleField"));
    titleField_->setPlaceholderText(localized("Titre"));
    titleField_->setFont(Styles::font(FontRole::callout));
    // Room between the text and the field's frame.
    titleField_->setTextMargins(4, 2, 4, 2);
    // Return and Escape are the row's, handled once, not the window's default button's.
    titleField_->installEventFilter(this);

    // Both in the card's column, one shown at a time, so the name's height follows its width.
    static_cast<QVBoxLayout*>(layout())->addWidget(fileName_);
    static_cast<QVBoxLayout*>(layout())->addWidget(titleField_);
}

void PendingRow::buildSecondLine()
{
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    originalName_ = new ElidedLabel(this);
    originalName_->setObjectName(QStringLiteral("originalName"));
    Styles::apply(*originalName_, FontRole::caption, ColourRole::secondary);
    originalName_->setText(verbatim(item_.proposal.originalName()));
    // The stretch gives the name all the width the buttons leave, which keeps them at the right
    // edge in both modes.
    line->addWidget(originalName_, 1);

    const QColor secondary = Styles::colour(ColourRole::secondary, palette());
    ignoreButton_
        = symbolButton(Symbol::close, localized("Ignorer"), secondary, QStringLiteral("ignoreButton"), this);
    editButton_
        = symbolButton(Symbol::edit, localized("Modifier"), secondary, QStringLiteral("editButton"), this);
    acceptButton_ = symbolButton(Symbol::accept, localized("Accepter"),
        Styles::colour(ColourRole::accent, palette()), QStringLiteral("acceptButton"), this);
    renameButton_ = editButton(localized("Renommer"), QStringLiteral("renameButton"));
    // Marked as the row's default: Return in the field does the same.
    renameButton_->setDefault(true);
    cancelButton_ = editButton(localized("Annuler"), QStringLiteral("cancelButton"));
    // The five share one line, but showState shows either the first three or the last two. The
    // casts give the braced list a single element type, which a range-for needs.
    for (QWidget* button : { static_cast<QWidget*>(ignoreButton_), static_cast<QWidget*>(editButton_),
             static_cast<QWidget*>(acceptButton_), static_cast<QWidget*>(renameButton_),
             static_cast<QWidget*>(cancelButton_) })
        line->addWidget(button);
    static_cast<QVBoxLayout*>(layout())->addLayout(line);

    connect(ignoreButton_, &QToolButton::clicked, this, [this] { emit ignoreRequested(item_.id()); });
    connect(editButton_, &QToolButton::clicked, this, &PendingRow::beginEdit);
    // No title means the proposal is accepted as it stands; submitEdit always passes one. The id
    // is read from item_ at the click, so it is right after a setItem too.
    connect(acceptButton_, &QToolButton::clicked, this, [this] { emit acceptRequested(item_.id(), std::nullopt); });
    connect(renameButton_, &QPushButton::clicked, this, &PendingRow::submitEdit);
    connect(cancelButton_, &QPushButton::clicked, this, &PendingRow::cancelEdit);
}

QPushButton* PendingRow::editButton(const QString& text, const QString& objectName)
{
    // Drawn as buttons, unlike the symbols they stand in for.
    auto* button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setFont(Styles::font(FontRole::callout));
    return button;
}

void PendingRow::setItem(PendingProposal item)
{
    // The title field is not rewritten, so a text being typed survives the new version; the new
    // title reaches the field at the next beginEdit.
    item_ = std::move(item);
    fileName_->setText(verbatim(item_.proposal.fileName()));
    originalName_->setText(verbatim(item_.proposal.originalName()));
}

QString PendingRow::editedText() const { return titleField_->text(); }

void PendingRow::beginEdit()
{
    // The field takes the title alone, while the label it replaces shows the whole file name. Any
    // text left from a cancelled edit is overwritten here.
    titleField_->setText(verbatim(item_.proposal.title));
    editing_ = true;
    showState();
    // Done after showState, which hides the edit button: if that button had the focus, Qt has just
    // passed it to some other control, and this brings it to the field.
    titleField_->setFocus(Qt::OtherFocusReason);
    // This focus reason does not select the text by itself; with it selected, the first key typed
    // replaces the whole title.
    titleField_->selectAll();
}

void PendingRow::cancelEdit()
{
    // The field, "Renommer" or "Annuler" held it and are about to go.
    moveFocusOutOf(*this);
    editing_ = false;
    showState();
}

// An emptied field sends an empty string, which the receiver can tell apart from the missing title
// of a plain accept.
void PendingRow::submitEdit() { emit acceptRequested(item_.id(), titleField_->text().toStdString()); }

void PendingRow::showState()
{
    fileName_->setVisible(!editing_);
    titleField_->setVisible(editing_);
    ignoreButton_->setVisible(!editing_);
    editButton_->setVisible(!editing_);
    acceptButton_->setVisible(!editing_);
    renameButton_->setVisible(editing_);
    cancelButton_->setVisible(editing_);
    // The two modes can differ in height, so the parent layout is told before editingChanged lets
    // listeners measure the row.
    updateGeometry();
    emit editingChanged();
}

// Returning true consumes the key, so neither the field nor the window sees it; everything else
// goes on to the field as usual.
bool PendingRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == titleField_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Key_Return is the main key and Key_Enter the one on the keypad.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // A held key repeats; the repeats are swallowed without submitting, so one long press
            // asks for one rename.
            if (!key->isAutoRepeat())
                submitEdit();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            cancelEdit();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void PendingRow::buildMenu()
{
    // Built once and owned by the row. It is opened with popup, which returns at once, where exec
    // would run a nested event loop inside the row's handler.
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("rowMenu"));
    QAction* reveal = menu_->addAction(localized("Afficher dans le gestionnaire de fichiers"));
    reveal->setObjectName(QStringLiteral("revealAction"));
    connect(reveal, &QAction::triggered, this, [this] { emit revealRequested(item_.proposal.url); });
}

// The menu belongs to the whole card, wherever in it the click falls.
void PendingRow::contextMenuEvent(QContextMenuEvent* event) { menu_->popup(event->globalPos()); }

void PendingRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset keeps the smoothed edge inside the widget: a 100 by 40 card is filled
    // from 0.5 to 99.5 across and from 0.5 to 39.5 down.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(card, Styles::cardFill(palette()));
}

} // namespace lumaro::ui
