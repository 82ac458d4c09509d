/*
 * Builds the welcome window as one fixed column, then fills in the parts that depend on the model.
 * The folder buttons pass a path to the model, after which the watched folders are read again, so
 * the line of names, the check marks and the height follow what the model holds and not what was
 * clicked. "Terminer", Return and Enter all lead to finish, which stores the setting before it
 * closes the window.
 */
#include "ui/WelcomeWindow.h"

#include "model/AppModel.h"
#include "store/WatchedFolder.h"
#include "text/ListFormat.h"
#include "ui/Icons.h"
#include "ui/Styles.h"
#include "ui/Texts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace lumaro::ui {

using Styles::ColourRole;
using Styles::FontRole;

namespace {

struct Example {
    const char* before;
    // When false, the name is shown as it stands, without a lookup.
    bool beforeLocalized;
    const char* after;
    Symbol symbol;
};

// The French texts are lookup keys as well as what is shown: one reworded here no longer matches
// its entry in a catalogue.
constexpr Example examples[] = {
    { "Capture d'écran 2026-10-27 à 09.41.12.png", true, "2026-10-27 Réglages réseau Wi-Fi.png",
        Symbol::screenshot },
    { "IMG_4521.jpeg", false, "2026-10-26 Ticket restaurant Le Comptoir.jpeg", Symbol::photo },
    { "document(3).pdf", false, "2026-10-25 Facture EDF octobre 2026.pdf", Symbol::document },
};

struct Feature {
    Symbol symbol;
    const char* text;
};

constexpr Feature features[] = {
    { Symbol::watching, "Lumaro surveille les dossiers que vous choisissez." },
    { Symbol::batch,
        "Il lit les nouveaux fichiers (captures, photos, PDF, documents, tableurs, e-mails, audio, vidéos) "
        "et propose un nom." },
    { Symbol::local, "Tout se passe sur cet ordinateur : aucun accès réseau." },
    { Symbol::undo, "Chaque renommage s'annule en un clic." },
};

// The fixed width keeps the texts beside the symbols in one column, and the top alignment keeps a
// symbol at the first line of a text that wraps. owner gives the palette and the pixel ratio;
// parent owns the label.
QLabel* symbolLabel(Symbol symbol, int width, const QWidget& owner, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setPixmap(Icons::tinted(
        symbol, Styles::colour(ColourRole::secondary, owner.palette()), 16, owner.devicePixelRatioF()));
    return label;
}

} // namespace

// showWatchedFolders uses the line, its label and both folder buttons without a null check, so it
// must come after buildWatched and buildButtons. It also sets the height, which needs the whole
// column in place.
WelcomeWindow::WelcomeWindow(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("welcomeWindow"));
    setWindowTitle(localized("Bienvenue dans Lumaro"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);
    column->addWidget(buildHeader());
    column->addWidget(buildExamples());
    column->addWidget(buildFeatures());
    // Just above the buttons that add folders: where the eye is when a folder has been added.
    column->addWidget(buildWatched());
    column->addWidget(buildButtons());
    // Qt tells the main Return key from the keypad's Enter, and a plain QWidget, unlike a QDialog,
    // sends neither to its default button. The shortcuts hold for the whole window, even with the
    // focus on a folder button.
    for (const auto key : { Qt::Key_Return, Qt::Key_Enter })
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, &WelcomeWindow::finish);
    showWatchedFolders();
}

QWidget* WelcomeWindow::buildHeader()
{
    auto* header = new QWidget(this);
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(14);
    auto* icon = new QLabel(header);
    icon->setObjectName(QStringLiteral("applicationIcon"));
    icon->setFixedSize(64, 64);
    icon->setPixmap(Icons::applicationIcon().pixmap(QSize(64, 64), devicePixelRatioF()));
    line->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("Lumaro"), header);
    QFont titleFont = Styles::font(FontRole::headline);
    // The headline role keeps the application's size: with a 10-point font the title gets 17.
    titleFont.setPointSizeF(titleFont.pointSizeF() + 7);
    title->setFont(titleFont);
    auto* tagline = new QLabel(localized("Des noms de fichiers qui disent ce qu'il y a dedans."), header);
    tagline->setObjectName(QStringLiteral("tagline"));
    Styles::apply(*tagline, FontRole::body, ColourRole::secondary);
    texts->addWidget(title);
    texts->addWidget(tagline);
    line->addLayout(texts, 1);
    return header;
}

QWidget* WelcomeWindow::buildExamples()
{
    auto* block = new QFrame(this);
    // The style sheet selects on this name, so the fill and the round corners go to the frame and
    // not to the labels inside it. Rename both together.
    block->setObjectName(QStringLiteral("examples"));
    // The card fill the secondary colour is made to read on, so the struck names reach 4.5:1.
    block->setStyleSheet(QStringLiteral("#examples { background: %1; border-radius: 10px; }")
                             .arg(Styles::cardFill(palette()).name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    for (const Example& example : examples) {
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        line->addWidget(symbolLabel(example.symbol, 18, *this, block));
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        auto* before = new QLabel(
            example.beforeLocalized ? localized(example.before) : QString::fromUtf8(example.before), block);
        before->setObjectName(QStringLiteral("exampleBefore"));
        Styles::apply(*before, FontRole::caption, ColourRole::secondary);
        // Read back after apply, so that the strike-out is added to the caption font instead of
        // replacing it.
        QFont struck = before->font();
        struck.setStrikeOut(true);
        before->setFont(struck);
        auto* after = new QLabel(localized(example.after), block);
        after->setObjectName(QStringLiteral("exampleAfter"));
        QFont medium = Styles::font(FontRole::callout);
        medium.setWeight(QFont::Medium);
        after->setFont(medium);
        for (QLabel* label : { before, after }) {
            // Left to itself, a QLabel guesses from the content whether it is rich text; a name
            // must show character for character.
            label->setTextFormat(Qt::PlainText);
            names->addWidget(label);
        }
        line->addLayout(names, 1);
        column->addLayout(line);
    }
    return block;
}

QWidget* WelcomeWindow::buildFeatures()
{
    auto* list = new QWidget(this);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (const Feature& feature : features) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(symbolLabel(feature.symbol, 20, *this, list));
        auto* text = new QLabel(localized(feature.text), list);
        text->setObjectName(QStringLiteral("feature"));
        // Wrapping makes the height depend on the width, which fitHeight allows for.
        text->setWordWrap(true);
        text->setTextFormat(Qt::PlainText);
        line->addWidget(text, 1);
        column->addLayout(line);
    }
    return list;
}

// Makes the line without its text: showWatchedFolders writes it, and hides the whole line while no
// folder is watched.
QWidget* WelcomeWindow::buildWatched()
{
    watched_ = new QWidget(this);
    watched_->setObjectName(QStringLiteral("watchedFoldersLine"));
    auto* line = new QHBoxLayout(watched_);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    // symbolLabel tints in the secondary colour, so the green symbol has a label of its own. Its
    // width of 20 and the spacing of 6 are those of the feature list, which lines up the texts of
    // both.
    auto* icon = new QLabel(watched_);
    icon->setFixedWidth(20);
    icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    icon->setPixmap(Icons::tinted(
        Symbol::watching, Styles::colour(ColourRole::green, palette()), 16, devicePixelRatioF()));
    line->addWidget(icon);
    watchedText_ = new QLabel(watched_);
    watchedText_->setObjectName(QStringLiteral("watchedFolders"));
    watchedText_->setTextFormat(Qt::PlainText);
    watchedText_->setWordWrap(true);
    Styles::apply(*watchedText_, FontRole::headline);
    line->addWidget(watchedText_, 1);
    return watched_;
}

QWidget* WelcomeWindow::buildButtons()
{
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    desktop_ = new QPushButton(localized("Bureau…"), row);
    desktop_->setObjectName(QStringLiteral("desktopButton"));
    connect(
        desktop_, &QPushButton::clicked, this, [this] { chooseHomeFolder(QStandardPaths::DesktopLocation); });
    downloads_ = new QPushButton(localized("Téléchargements…"), row);
    downloads_->setObjectName(QStringLiteral("downloadsButton"));
    connect(downloads_, &QPushButton::clicked, this,
        [this] { chooseHomeFolder(QStandardPaths::DownloadLocation); });
    auto* finish = new QPushButton(localized("Terminer"), row);
    finish->setObjectName(QStringLiteral("finishButton"));
    // This marks the button as the default one; the keys themselves reach finish through the
    // constructor's shortcuts.
    finish->setDefault(true);
    connect(finish, &QPushButton::clicked, this, &WelcomeWindow::finish);
    // Return means "Terminer" in this window, so the folder buttons must not answer to it.
    for (QPushButton* button : { desktop_, downloads_ })
        button->setAutoDefault(false);
    line->addWidget(desktop_);
    line->addWidget(downloads_);
    line->addStretch(1);
    line->addWidget(finish);
    return row;
}

// Serves both to open the panel and to find the folder among the watched ones, so the two agree on
// the path. Qt gives an empty string for a location it cannot determine, and the path is then
// empty.
std::filesystem::path WelcomeWindow::homeFolder(QStandardPaths::StandardLocation location)
{
    return std::filesystem::path(QStandardPaths::writableLocation(location).toStdString());
}

void WelcomeWindow::chooseHomeFolder(QStandardPaths::StandardLocation location)
{
    model_.chooseFolder(homeFolder(location));
    // A folder added from here shows in the line at once.
    showWatchedFolders();
}

void WelcomeWindow::finish()
{
    // Closed even when it could not be stored: the banner says so, and the next start opens
    // the window again, as the stored setting says.
    model_.setOnboarded(true);
    close();
}

// Safe to repeat, since each call sets the line, both buttons and the height anew from one pass
// over the model's folders.
void WelcomeWindow::showWatchedFolders()
{
    std::vector<std::string> names;
    std::vector<std::filesystem::path> paths;
    for (const auto& folder : model_.folders().folders()) {
        names.push_back(folder->displayName());
        paths.emplace_back(folder->path());
    }
    // Hidden, the line takes no room in the column, and its label without names is not seen.
    watched_->setVisible(!names.empty());
    watchedText_->setText(localizedArg("Surveillés : %1", QString::fromStdString(text::formatList(names))));
    const std::pair<QPushButton*, QStandardPaths::StandardLocation> buttons[]
        = { { desktop_, QStandardPaths::DesktopLocation }, { downloads_, QStandardPaths::DownloadLocation } };
    // Whole paths are compared, without looking at the disk: with only /home/u/Bureau/Projets
    // watched, the button for /home/u/Bureau gets no mark.
    for (const auto& [button, location] : buttons) {
        // Still there to be used again: the panel may pick another folder.
        const bool watched = std::find(paths.begin(), paths.end(), homeFolder(location)) != paths.end();
        button->setProperty("watched", watched);
        // The empty icon takes away the mark of a folder that is no longer watched.
        button->setIcon(watched
                ? Icons::tintedIcon(Symbol::accept, Styles::colour(ColourRole::green, palette()))
                : QIcon());
        button->setToolTip(watched ? localized("Surveillé") : QString());
    }
    // Last, because the line may have appeared, gone or wrapped differently with the new names.
    fitHeight();
}

void WelcomeWindow::fitHeight()
{
    // As wide as fixed, as tall as the content at that width.
    setFixedWidth(fixedWidth);
    // A changed text or visibility only marks the layout as outdated until events are handled;
    // this brings it up to date before it is measured.
    layout()->activate();
    setFixedHeight(
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(fixedWidth) : sizeHint().height());
}

} // namespace lumaro::ui
