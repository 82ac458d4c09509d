// The naming tab on a real coordinator: the template checked at each keystroke, stored only
// while valid, its message or example under the field, and the generic-names switch.
#include "ui/SettingsFixture.h"

#include "naming/NameTemplate.h"
#include "text/Dates.h"
#include "ui/NamingSettings.h"

#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <fstream>
#include <sstream>

namespace lumaro::testing {
namespace {

// The tests call openField() first. The message and example helpers then look their label up by
// object name in *window at each call, so they read the current state of the page, while stored()
// asks the coordinator's settings. Comparing the two sides shows whether a draft was only
// displayed or also kept.
class NamingSettingsTest : public SettingsFixture {
protected:
    QLineEdit* openField()
    {
        // The tab is picked on the model before open(), not by a click in the window.
        coordinator.model().setSettingsTab("naming");
        open();
        return child<QLineEdit>(*window, "templateField");
    }
    [[nodiscard]] std::string stored() const { return coordinator.settings().templatePattern(); }
    [[nodiscard]] QString message() const { return child<QLabel>(*window, "templateMessage")->text(); }
    [[nodiscard]] bool messageShown() const { return shown(child(*window, "templateMessage")); }
    [[nodiscard]] bool exampleShown() const { return shown(child(*window, "example")); }
    [[nodiscard]] static QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }
};

TEST_F(NamingSettingsTest, TheFieldShowsTheStoredTemplateAndItsExample)
{
    QLineEdit* field = openField();
    EXPECT_EQ(field->text(), QStringLiteral("{date:yyyy-MM-dd} {title}"));
    EXPECT_TRUE(exampleShown());
    EXPECT_FALSE(messageShown());
    // The expected name is the template filled in by hand: today's date for {date:yyyy-MM-dd}, a
    // space, the sample title for {title}, then ".pdf".
    EXPECT_EQ(child<QLabel>(*window, "example")->text(), today() + QStringLiteral(" Facture EDF octobre 2026.pdf"));
    // Showing the stored template writes nothing: the default stays a default.
    std::stringstream file;
    // This reads the whole settings file in one go. A file that is absent or empty leaves the
    // string empty, and the check below then holds too.
    file << std::ifstream(coordinator.settings().file()).rdbuf();
    EXPECT_EQ(file.str().find("template"), std::string::npos) << file.str();
}

TEST_F(NamingSettingsTest, AnInvalidDraftShowsItsMessageAndStoresNothing)
{
    struct Case {
        const char* draft;
        const char* message; // nothing: valid, with an example
    };
    // The order of the rules shows in the mixed drafts: "{title {auteur}" has both an open brace
    // and an unknown token and reports the braces, and "{auteur} {lieu} {title}" names only the
    // first of its two unknown tokens.
    const Case cases[] = {
        { "", "Le modèle doit contenir {title}." },
        { "{title", "Accolades non appariées." },
        { "{title} {auteur}", "Jeton inconnu : {auteur}." },
        { "{title {auteur}", "Accolades non appariées." },
        { "{auteur} {lieu} {title}", "Jeton inconnu : {auteur}." },
        { "{kind}", "Le modèle doit contenir {title}." },
        // Braces around what is no name form no token and are judged by the others.
        { "{title} {2024} {a b}", nullptr },
        { "{title} {2024} {x}", "Jeton inconnu : {x}." },
    };
    QLineEdit* field = openField();
    // A valid template other than the default is stored first. An invalid draft that reset the
    // setting to its default would otherwise go unnoticed.
    field->setText(QStringLiteral("{title} {original}"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.draft);
        // Taken anew for each case because a valid draft moves the stored value: the last case is
        // compared with "{title} {2024} {a b}", the earlier invalid ones with "{title}
        // {original}".
        const std::string before = stored();
        field->setText(QString::fromUtf8(c.draft));
        if (c.message) {
            EXPECT_TRUE(messageShown());
            EXPECT_FALSE(exampleShown());
            EXPECT_EQ(message(), QString::fromUtf8(c.message));
            EXPECT_EQ(stored(), before);
        } else {
            EXPECT_FALSE(messageShown());
            EXPECT_TRUE(exampleShown());
            EXPECT_EQ(stored(), c.draft);
        }
    }
}

TEST_F(NamingSettingsTest, TypingStoresEveryValidStateAndNoInvalidOne)
{
    QLineEdit* field = openField();
    // The empty draft is invalid, so the default stays stored and becomes the first state in the
    // list.
    field->clear();
    std::vector<std::string> storedStates;
    // The fourteen keystrokes give four states. "{" to "{title" store nothing, "{title}" and
    // "{title} " are stored, "{title} {" to "{title} {kind" are unbalanced again, and the last
    // brace completes "{title} {kind}".
    for (const QChar character : QStringLiteral("{title} {kind}")) {
        QTest::keyClicks(field, QString(character));
        const std::string now = stored();
        // Only changes are recorded, so a keystroke that stores nothing leaves no trace in the
        // list.
        if (storedStates.empty() || storedStates.back() != now)
            storedStates.push_back(now);
    }
    EXPECT_EQ(storedStates, (std::vector<std::string> { AppSettings::defaultTemplate(), "{title}", "{title} ",
                                "{title} {kind}" }));
    // The label depends on the locale, so it is asked for with the current one instead of being
    // written out here.
    const std::string kind = NameTemplate::kindLabel(ContentSummary::Kind::pdf, text::currentLocale());
    EXPECT_EQ(child<QLabel>(*window, "example")->text().toStdString(), "Facture EDF octobre 2026 " + kind + ".pdf");
}

TEST_F(NamingSettingsTest, ReturnStoresTheValidDraftAgain)
{
    QLineEdit* field = openField();
    field->setText(QStringLiteral("{original} {title}"));
    // Stored meanwhile by someone else: the field's Return puts the draft back.
    coordinator.model().setTemplatePattern("{title}");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(stored(), "{original} {title}");
    // Return does not get round the check: the unbalanced draft leaves the last valid template
    // stored.
    field->setText(QStringLiteral("{original"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(stored(), "{original} {title}");
}

TEST_F(NamingSettingsTest, ShowingTheTabAgainDropsAnInvalidDraft)
{
    QLineEdit* field = openField();
    // The first text is valid and gets stored. The second only lacks the closing brace, so the
    // stored template and the field now differ.
    field->setText(QStringLiteral("{title} {date:dd-MM-yyyy}"));
    field->setText(QStringLiteral("{title} {date:dd-MM-yyyy"));
    ASSERT_TRUE(messageShown());
    // Leaving the tab and coming back refills the field from the settings. The same field pointer
    // is read afterwards, so this relies on the page's widgets surviving the switch.
    pickTab(2);
    pickTab(1);
    EXPECT_EQ(field->text(), QStringLiteral("{title} {date:dd-MM-yyyy}"));
    EXPECT_TRUE(exampleShown());
    EXPECT_EQ(child<QLabel>(*window, "example")->text(),
        QStringLiteral("Facture EDF octobre 2026 ") + QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy"))
            + QStringLiteral(".pdf"));
}

// No fixture is needed: exampleName() is called on the class with a fixed date, so the expected
// names can be written out in full.
TEST(NamingExampleTest, FollowsTheNamingEngine)
{
    struct Case {
        const char* draft;
        const char* example;
    };
    // Noon UTC keeps the local calendar day on 3 November for offsets from UTC-12 to just short of
    // UTC+12, where midnight would already fall on the 2nd anywhere west of UTC.
    const auto date = std::chrono::sys_days { std::chrono::year { 2026 } / 11 / 3 } + std::chrono::hours(12);
    // An invalid draft gives an empty name, not a partly filled one.
    const Case cases[] = {
        { "{date:yyyy-MM-dd} {title}", "2026-11-03 Facture EDF octobre 2026.pdf" },
        { "{original} {title}", "FDP-0502485 Facture EDF octobre 2026.pdf" },
        { "{title", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.draft);
        EXPECT_EQ(ui::NamingSettings::exampleName(c.draft, date), c.example);
    }
}

TEST_F(NamingSettingsTest, TheGenericNamesSwitchIsStoredAtOnce)
{
    openField();
    auto* generic = child<QCheckBox>(*window, "genericOnly");
    EXPECT_TRUE(generic->isChecked());
    // The box starts checked, so the two toggles cover both directions, off and then on again. The
    // setting is read right after each one, with no Return and no closing of the window.
    for (const bool expected : { false, true }) {
        toggle(generic);
        EXPECT_EQ(coordinator.settings().genericOnly(), expected);
    }
}

} // namespace
} // namespace lumaro::testing
