/*
 * Shows one watched folder as a row and passes what the user does in it to the coordinator,
 * addressing the folder by its id. The row holds no settings of its own: after a change of mode or
 * of the switch, and whenever the record or the batch signals a change, refresh() reads everything
 * again from the folder and the coordinator. Signals tell the surrounding view that watchers may
 * have changed or that an analysis was asked for.
 */
#include "ui/FolderRow.h"

#include "model/AppModel.h"
#include "store/WatchedFolder.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/Styles.h"
#include "ui/SymbolButton.h"
#include "ui/Texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumaro::ui {

FolderRow::FolderRow(AppModel& model, std::shared_ptr<WatchedFolder> folder, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , folder_(std::move(folder))
{
    setObjectName(QStringLiteral("folderRow"));
    // Read from the member: the parameter has been moved from and is null by now.
    setProperty("folderId", QString::fromStdString(folder_->id().string()));
    // Must come before the first refresh(), which uses the widgets created here without checking
    // them.
    build();
    connect(folder_.get(), &StoredRecord::changed, this, &FolderRow::refresh);
    connect(&model_, &AppModel::batchChanged, this, &FolderRow::refresh);
    refresh();
}

void FolderRow::build()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    indicator_ = new QLabel(this);
    indicator_->setObjectName(QStringLiteral("watchingIndicator"));
    indicator_->setFixedSize(18, 18);
    layout->addWidget(indicator_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    // The folder's own name, never looked up.
    name_ = new ElidedLabel(this);
    name_->setObjectName(QStringLiteral("folderName"));
    path_ = new ElidedLabel(this);
    path_->setObjectName(QStringLiteral("folderPath"));
    Styles::apply(*path_, Styles::FontRole::caption, Styles::ColourRole::secondary);
    texts->addWidget(name_);
    texts->addWidget(path_);
    layout->addLayout(texts, 1);

    mode_ = new QComboBox(this);
    mode_->setObjectName(QStringLiteral("mode"));
    // The order matters: chooseMode() takes index 1 as automatic and refresh() selects index 1 for
    // an automatic folder, so moving an item means changing both.
    mode_->addItem(localized("Proposer"));
    mode_->addItem(localized("Automatique"));
    mode_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    mode_->setAccessibleName(localized("Mode"));
    // The activated signal comes only from the user's choice, not from the index set in refresh(),
    // so showing a stored mode does not write it back.
    connect(mode_, &QComboBox::activated, this, &FolderRow::chooseMode);
    layout->addWidget(mode_, 0, Qt::AlignVCenter);

    enabled_ = new QCheckBox(this);
    enabled_->setObjectName(QStringLiteral("enabled"));
    // A box with no visible label: what it switches is said on hover and to assistive tools.
    enabled_->setToolTip(localized("Surveillance activée"));
    enabled_->setAccessibleName(localized("Surveillance activée"));
    connect(enabled_, &QCheckBox::clicked, this, [this](bool on) {
        model_.setFolderEnabled(folder_->id(), on);
        // The watcher started or stopped in the same step; the indicator follows.
        refresh();
        emit watchersChanged();
    });
    layout->addWidget(enabled_, 0, Qt::AlignVCenter);

    const QPalette& palette = this->palette();
    analyse_ = symbolButton(Symbol::batch, localized("Analyser les fichiers existants…"),
        Styles::colour(Styles::ColourRole::primary, palette), QStringLiteral("analyse"), this);
    // The coordinator is called first, so whoever receives the signal finds the analysis already
    // asked for.
    connect(analyse_, &QToolButton::clicked, this, [this] {
        model_.analyseExisting(folder_->id());
        emit analyseRequested();
    });
    // Off while a batch is shown, and seen to be off.
    QIcon icon = analyse_->icon();
    // Given its own pixmap for the disabled state; otherwise Qt would derive one from the normal
    // icon.
    icon.addPixmap(Icons::tinted(Symbol::batch, Styles::colour(Styles::ColourRole::quaternary, palette), 14),
        QIcon::Disabled);
    analyse_->setIcon(icon);
    layout->addWidget(analyse_, 0, Qt::AlignVCenter);

    remove_ = symbolButton(Symbol::remove, localized("Retirer le dossier"),
        Styles::colour(Styles::ColourRole::red, palette), QStringLiteral("remove"), this);
    connect(remove_, &QToolButton::clicked, this, [this] {
        model_.removeFolder(folder_->id());
        emit watchersChanged();
    });
    layout->addWidget(remove_, 0, Qt::AlignVCenter);
}

void FolderRow::chooseMode(int index)
{
    model_.setFolderAutomatic(folder_->id(), index == 1);
    // A mode that could not be saved shows as it is stored.
    refresh();
}

void FolderRow::refresh()
{
    // Asked of the coordinator, not taken from the enabled flag: a folder that is switched on but
    // has no running watcher shows a ticked box beside the grey sign.
    watching_ = model_.isWatching(folder_->id());
    const QPalette& palette = this->palette();
    const QColor tint = Styles::colour(watching_ ? Styles::ColourRole::green : Styles::ColourRole::secondary, palette);
    indicator_->setPixmap(
        Icons::tinted(watching_ ? Symbol::watching : Symbol::notWatching, tint, 16, devicePixelRatioF()));
    indicator_->setToolTip(watching_ ? localized("Surveillé") : localized("Non surveillé"));
    indicator_->setProperty("watching", watching_);
    // Either line may be cut in the middle; both tell the whole path on hover.
    name_->setText(verbatim(folder_->displayName()));
    name_->setToolTip(verbatim(folder_->path()));
    path_->setText(verbatim(folder_->path()));
    path_->setToolTip(verbatim(folder_->path()));
    {
        // Setting the index or the tick emits change signals even when the code does it; the
        // blockers hold them back until the end of this block, so a refresh is never mistaken for
        // a choice.
        const QSignalBlocker blockMode(mode_);
        mode_->setCurrentIndex(folder_->automatic() ? 1 : 0);
        const QSignalBlocker blockSwitch(enabled_);
        enabled_->setChecked(folder_->enabled());
    }
    // One batch disables this button whichever folder it came from, which is why the row also
    // listens to batchChanged.
    analyse_->setEnabled(model_.batch() == nullptr);
}

} // namespace lumaro::ui
