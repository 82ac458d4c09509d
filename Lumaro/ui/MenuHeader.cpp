/*
 * Builds the header row once, with all its alternatives in place, then switches between them by
 * visibility alone. Each refresh first reduces the model's state and the folder flag to one value,
 * and the visibility of the three elements follows from that value, so two of them can't show
 * together. The constructor hides nothing, so a refresh has to come before the header is first
 * shown. The button only emits a signal; choosing a folder is left to the owner.
 */
#include "ui/MenuHeader.h"

#include "model/AppModel.h"
#include "ui/BusyIndicator.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/NeutralFocus.h"
#include "ui/Styles.h"
#include "ui/Texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace lumaro::ui {

using Styles::ColourRole;
using Styles::FontRole;

MenuHeader::MenuHeader(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("header"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("Lumaro"), this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Styles::font(FontRole::headline));
    row->addWidget(title);
    // The file name takes what room is left; without one, the space pushes the rest right.
    row->addStretch(0);

    processing_ = new QWidget(this);
    processing_->setObjectName(QStringLiteral("processing"));
    auto* processingRow = new QHBoxLayout(processing_);
    processingRow->setContentsMargins(0, 0, 0, 0);
    processingRow->setSpacing(4);
    indicator_ = new BusyIndicator(14, processing_);
    indicator_->setObjectName(QStringLiteral("processingIndicator"));
    processingName_ = new ElidedLabel(processing_);
    processingName_->setObjectName(QStringLiteral("processingName"));
    Styles::apply(*processingName_, FontRole::caption, ColourRole::secondary);
    processingRow->addWidget(indicator_);
    processingRow->addWidget(processingName_, 1);
    // With a stretch of 1 against the spacer's 0, this element takes the spare width while it is
    // visible; hidden, it takes none.
    row->addWidget(processing_, 1);

    simpleMode_ = new QWidget(this);
    simpleMode_->setObjectName(QStringLiteral("simpleMode"));
    auto* simpleRow = new QHBoxLayout(simpleMode_);
    simpleRow->setContentsMargins(0, 0, 0, 0);
    simpleRow->setSpacing(3);
    auto* bolt = new QLabel(simpleMode_);
    bolt->setPixmap(Icons::tinted(Symbol::simpleMode, Styles::colour(ColourRole::secondary, palette()), 12,
        devicePixelRatioF()));
    auto* simpleText = new QLabel(localized("Mode simple"), simpleMode_);
    Styles::apply(*simpleText, FontRole::caption, ColourRole::secondary);
    simpleRow->addWidget(bolt);
    simpleRow->addWidget(simpleText);
    row->addWidget(simpleMode_);

    addFolder_ = new QPushButton(localized("Ajouter un dossier…"), this);
    addFolder_->setObjectName(QStringLiteral("addFolderButton"));
    addFolder_->setFont(Styles::font(FontRole::callout));
    addFolder_->setAutoDefault(false);
    row->addWidget(addFolder_);
    connect(addFolder_, &QPushButton::clicked, this, &MenuHeader::addFolderRequested);
}

void MenuHeader::refresh(AppModel& model, bool hasFolders)
{
    // The first match wins: while a file is being read, an unavailable model and an empty folder
    // list both stay unmentioned until the reading ends.
    if (model.processingName())
        shown_ = Shown::processing;
    else if (!model.modelStatus().isAvailable())
        shown_ = Shown::simpleMode;
    else if (!hasFolders)
        shown_ = Shown::addFolder;
    else
        shown_ = Shown::nothing;

    // Done before the button is hidden, since Qt would otherwise pass the focus of a hidden widget
    // on to another control.
    if (shown_ != Shown::addFolder)
        moveFocusOutOf(*addFolder_);
    // The name is cleared when nothing is being read, so no old file name lingers in the hidden
    // label. The text and the tooltip are set in every state, and are therefore current by the
    // time their element appears.
    processingName_->setText(model.processingName() ? verbatim(*model.processingName()) : QString());
    simpleMode_->setToolTip(verbatim(model.modelStatus().reason()));
    processing_->setVisible(shown_ == Shown::processing);
    simpleMode_->setVisible(shown_ == Shown::simpleMode);
    addFolder_->setVisible(shown_ == Shown::addFolder);
}

} // namespace lumaro::ui
