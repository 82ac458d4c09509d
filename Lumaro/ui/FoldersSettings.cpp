/*
 * Two sections are built once and then kept in step with what lies behind them. The rows are
 * thrown away and made again whenever the live folder list reports a change, while refreshRows
 * asks the existing rows to redraw, for watcher changes that leave the list as it is. The slider
 * and its percentage are drawn from the coordinator's threshold, again after each write.
 * buildFolders has to run before rebuildRows, which needs the layout and the label it creates.
 */
#include "ui/FoldersSettings.h"

#include "model/AppModel.h"
#include "store/LiveQuery.h"
#include "text/NumberFormats.h"
#include "ui/FolderRow.h"
#include "ui/SettingsSection.h"
#include "ui/Styles.h"
#include "ui/Texts.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace lumaro::ui {

namespace {
// Positions are twentieths: 8 is 0.4, 19 is 0.95.
constexpr int lowestPosition = 8;
constexpr int highestPosition = 19;
} // namespace

FoldersSettings::FoldersSettings(AppModel& model, LiveFolders& folders, std::function<void(const QString&)> openWindow,
    QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , folders_(folders)
    , openWindow_(std::move(openWindow))
{
    setObjectName(QStringLiteral("foldersSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(14);
    buildFolders();
    buildThreshold();
    layout->addStretch(1);
    // The direct call below draws the folders already in the list; the connection takes care of
    // later changes.
    connect(&folders_, &LiveFolders::changed, this, &FoldersSettings::rebuildRows);
    rebuildRows();
}

// Gives the nearest step, held within the slider's range: 0.62 becomes 12.4 and so 12, 0.2 becomes
// 4 and is raised to 8, 1.0 becomes 20 and is lowered to 19. Infinities and NaN are caught first,
// because lround has no defined result for them.
int FoldersSettings::sliderPosition(double threshold)
{
    if (!std::isfinite(threshold))
        return lowestPosition;
    return std::clamp(int(std::lround(threshold * 20)), lowestPosition, highestPosition);
}

// The divisor is floating point on purpose: 13 gives 0.65, where an integer division would give 0.
double FoldersSettings::threshold(int sliderPosition) { return sliderPosition / 20.0; }

void FoldersSettings::buildFolders()
{
    auto* section = new SettingsSection(localized("Dossiers surveillés"), QStringLiteral("foldersSection"), this);
    auto* list = new QWidget(section);
    // The label for an empty list and the folder rows share this layout. The label stays in first
    // place, and rebuildRows finds the rows' parent through it.
    rowsLayout_ = new QVBoxLayout(list);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(4);
    empty_ = new QLabel(localized("Aucun dossier."), list);
    empty_->setObjectName(QStringLiteral("noFolder"));
    Styles::apply(*empty_, Styles::FontRole::body, Styles::ColourRole::secondary);
    rowsLayout_->addWidget(empty_);
    section->form().addRow(list);

    auto* add = new QPushButton(localized("Ajouter un dossier…"), section);
    add->setObjectName(QStringLiteral("addFolder"));
    // In a dialog, an auto-default button could be pressed by Enter typed in another field, which
    // would open the folder panel.
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, [this] {
        model_.chooseFolder();
        // The new folder's row was drawn when it was saved, before its watcher started.
        refreshRows();
    });
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(add);
    addRow->addStretch(1);
    section->form().addRow(addRow);
    section->setFooter(localized("La surveillance ne traite que les nouveaux fichiers. Pour les fichiers déjà "
                                 "présents, la loupe propose des noms à valider avant tout renommage."),
        QStringLiteral("foldersFooter"));
    layout()->addWidget(section);
}

void FoldersSettings::buildThreshold()
{
    auto* section = new SettingsSection(QString(), QStringLiteral("thresholdSection"), this);
    auto* value = new QWidget(section);
    auto* row = new QHBoxLayout(value);
    row->setContentsMargins(0, 0, 0, 0);
    slider_ = new QSlider(Qt::Horizontal, value);
    slider_->setObjectName(QStringLiteral("threshold"));
    slider_->setRange(lowestPosition, highestPosition);
    slider_->setSingleStep(1);
    // Qt's default page step of ten would cross nearly the whole range, which is eleven steps
    // wide.
    slider_->setPageStep(1);
    slider_->setTickPosition(QSlider::TicksBelow);
    slider_->setAccessibleName(localized("Confiance minimale"));
    percentage_ = new QLabel(value);
    percentage_->setObjectName(QStringLiteral("thresholdValue"));
    // A fixed width keeps the slider from changing length as the text beside it changes.
    percentage_->setFixedWidth(40);
    percentage_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(slider_, 1);
    row->addWidget(percentage_);
    section->form().addRow(localized("Confiance minimale"), value);
    section->setFooter(localized("En mode automatique, un nom moins sûr reste une proposition. La confiance "
                                 "mesure la part du titre retrouvée dans le texte du fichier."),
        QStringLiteral("thresholdFooter"));
    layout()->addWidget(section);

    // The slider is connected last. setRange has already moved it from 0 to 8, and a handler
    // listening by then would have stored 0.4 just because the tab was opened.
    showThreshold(model_.autoThreshold());
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        model_.setAutoThreshold(threshold(position));
        // What is stored, which a failed write left as it was.
        showThreshold(model_.autoThreshold());
    });
}

// The percentage is formatted text, so it has to be made again for the new locale.
void FoldersSettings::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        showThreshold(model_.autoThreshold());
    QWidget::changeEvent(event);
}

void FoldersSettings::showThreshold(double value)
{
    // Without the block, placing the slider would store its rounded position. A threshold of 0.62
    // puts it at 12, and valueChanged would then write 0.6 over it.
    const QSignalBlocker block(slider_);
    slider_->setValue(sliderPosition(value));
    // The threshold in use, also one set by hand off the slider's steps; the current locale
    // at each change, so a later change of locale shows.
    percentage_->setText(verbatim(text::formatPercent(std::isfinite(value) ? value : threshold(slider_->value()))));
}

void FoldersSettings::rebuildRows()
{
    // A row's own control may have caused this change (remove, mode), so rows go later.
    for (FolderRow* row : rows_) {
        // deleteLater leaves the row a child of the list until the event loop runs, so it is
        // hidden and taken out of the layout at once to make room for the new rows.
        row->hide();
        rowsLayout_->removeWidget(row);
        row->deleteLater();
    }
    // Cleared before the new rows are made, so that refreshRows cannot reach a row waiting to be
    // deleted.
    rows_.clear();
    for (const auto& folder : folders_.folders()) {
        auto* row = new FolderRow(model_, folder, empty_->parentWidget());
        connect(row, &FolderRow::watchersChanged, this, &FoldersSettings::refreshRows);
        connect(row, &FolderRow::analyseRequested, this, [this] {
            if (openWindow_)
                openWindow_(QStringLiteral("batch"));
        });
        rowsLayout_->addWidget(row);
        rows_.push_back(row);
    }
    empty_->setVisible(rows_.empty());
}

// No widget is replaced here, so a row may cause this from within its own signal.
void FoldersSettings::refreshRows()
{
    for (FolderRow* row : rows_)
        row->refresh();
}

} // namespace lumaro::ui
