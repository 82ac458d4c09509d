/*
 * Tells what a batch left out, one line per reason with its count. The constructor builds the six
 * lines once through addLine(), which stores each row and its text label in lines_; display() then
 * only sets texts and visibility from the batch's counts. The two link buttons go straight to the
 * model's analyseAlso() and touch no line themselves, so the texts stay as they are until
 * display() is called again.
 */
#include "ui/SkippedSummary.h"

#include "model/AppModel.h"
#include "model/Batch.h"
#include "ui/Icons.h"
#include "ui/Styles.h"
#include "ui/Texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lumaro::ui {

using Styles::ColourRole;
using Styles::FontRole;

namespace {
// Positions in lines_, which display() walks by the same numbers: its array of counts must list
// the reasons in this order, or a text would land beside another line's symbol and button.
enum LineIndex : std::size_t {
    wellNamedLine,
    noTitleBeforeLine,
    noTitleLine,
    alreadyDoneLine,
    notLocalLine,
    subfoldersLine
};
}

SkippedSummary::SkippedSummary(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("skippedSummary"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    addLine(wellNamedLine, "wellNamedLine", static_cast<int>(Symbol::wellNamed), "Analyser aussi",
        "analyseAlsoButton", true);
    addLine(
        noTitleBeforeLine, "noTitleBeforeLine", static_cast<int>(Symbol::retry), "Réessayer", "retryButton");
    addLine(noTitleLine, "noTitleLine", static_cast<int>(Symbol::noTitle));
    addLine(alreadyDoneLine, "alreadyDoneLine", static_cast<int>(Symbol::acceptedRecord));
    addLine(notLocalLine, "notLocalLine", static_cast<int>(Symbol::notLocal));
    addLine(subfoldersLine, "subfoldersLine", static_cast<int>(Symbol::folder));
}

// The symbol travels as an int and is cast back for the icon. A null button makes a line without a
// link, and buttonName and wellNamed then have no effect.
void SkippedSummary::addLine(std::size_t index, const char* objectName, int symbol, const char* button,
    const char* buttonName, bool wellNamed)
{
    auto* row = new QWidget(this);
    row->setObjectName(QString::fromLatin1(objectName));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto* icon = new QLabel(row);
    icon->setFixedWidth(16);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(Icons::tinted(static_cast<Symbol>(symbol),
        Styles::colour(ColourRole::secondary, palette()), 12, devicePixelRatioF()));
    line->addWidget(icon);
    auto* text = new QLabel(row);
    text->setObjectName(QStringLiteral("summaryText"));
    text->setTextFormat(Qt::PlainText);
    Styles::apply(*text, FontRole::caption, ColourRole::secondary);
    line->addWidget(text);
    if (button) {
        auto* link = new QPushButton(localized(button), row);
        link->setObjectName(QString::fromLatin1(buttonName));
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setFont(Styles::font(FontRole::caption));
        link->setStyleSheet(
            QStringLiteral("QPushButton { border: none; padding: 0; color: palette(link); }"));
        connect(link, &QPushButton::clicked, this, [this, wellNamed] { model_.analyseAlso(wellNamed); });
        line->addWidget(link);
    }
    line->addStretch(1);
    // The cast holds because the constructor installs a QVBoxLayout before its first addLine();
    // the rows stack in the order of those calls.
    static_cast<QVBoxLayout*>(layout())->addWidget(row);
    lines_[index] = { row, text };
}

void SkippedSummary::display(const Batch& batch)
{
    const auto files = [](std::int64_t count) { return localizedCount("%1 fichier", "%1 fichiers", count); };
    const auto wellNamed = static_cast<std::int64_t>(batch.wellNamed().size());
    const auto noTitleBefore = static_cast<std::int64_t>(batch.noTitleBefore().size());
    // Each pair is a count and its finished text, built even for a count of zero, as the loop
    // below sets the text of hidden lines too. The subfolders go in as a bare number because their
    // sentence already names what is counted.
    const std::array<std::pair<std::int64_t, QString>, 6> shown { {
        { wellNamed, localizedArg("Nom déjà parlant : %1", files(wellNamed)) },
        { noTitleBefore,
            localizedArg("Sans résultat lors d'un passage précédent : %1", files(noTitleBefore)) },
        { batch.noTitle(),
            localizedArg(
                "Sans titre exploitable, texte illisible ou trop pauvre : %1", files(batch.noTitle())) },
        { batch.alreadyDone(),
            localizedArg(
                "Déjà traité par Lumaro (renommage, annulation ou refus) : %1", files(batch.alreadyDone())) },
        // Every file of a Linux folder is on this computer, so this line stays hidden there.
        { batch.notLocal(),
            localizedArg(
                "Sans copie sur cet ordinateur, à télécharger d'abord : %1", files(batch.notLocal())) },
        { batch.subfolders(),
            localizedArg("Sous-dossiers non parcourus, à ajouter comme dossiers surveillés : %1",
                QString::number(batch.subfolders())) },
    } };
    for (std::size_t index = 0; index < shown.size(); ++index) {
        lines_[index].row->setVisible(shown[index].first > 0);
        lines_[index].text->setText(shown[index].second);
    }
    // Judged by the counts, not by the rows' isVisible(), which is false for a row while this
    // widget is hidden. With 3 well-named files and zeros elsewhere, the first line and the
    // summary show; with six zeros the whole summary goes.
    setVisible(std::any_of(shown.begin(), shown.end(), [](const auto& line) { return line.first > 0; }));
}

} // namespace lumaro::ui
