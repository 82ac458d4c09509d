/*
 * Compares the French description built from a content summary with exact expected text, so
 * wording, line order and number formats are all fixed. Tests fill in a summary field by field,
 * and an absent fact produces no line. One test switches the process to a locale with decimal
 * commas, through a guard object that builds the locale, activates it and restores the previous
 * one on destruction.
 */
#include "naming/ContentSummary.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

using namespace lumaro;

namespace {

// Fields not set here keep their defaults, so each test adds just the facts it is about.
ContentSummary summaryOf(ContentSummary::Kind kind, std::vector<std::string> lines = {})
{
    ContentSummary summary;
    summary.kind = kind;
    summary.lines = std::move(lines);
    return summary;
}

// A comma-decimal C locale built from the system's locale sources into a temporary folder,
// so the test does not depend on which locales the machine has installed.
class CommaDecimalLocale {
public:
    // A step that fails returns early and leaves active_ false; the constructor does not throw for
    // it, and the test then skips itself.
    CommaDecimalLocale()
    {
        char pattern[] = "/tmp/lumaro-locale-XXXXXX";
        // mkdtemp writes the generated name over the X's, so the pattern has to be a writable
        // array.
        if (!mkdtemp(pattern))
            return;
        // Stored before localedef runs, so the destructor removes the folder even when the build
        // fails.
        folder_ = pattern;
        const std::string command = "localedef -i fr_FR -f UTF-8 '" + folder_.string() + "/fr_FR.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return;
        if (const char* old = std::getenv("LOCPATH"))
            oldLocPath_ = old;
        // Must come before setlocale, which looks for compiled locales in this folder.
        setenv("LOCPATH", folder_.c_str(), 1);
        // A null argument queries the current locale. The result is copied because the next
        // setlocale call may overwrite the returned string.
        previous_ = std::setlocale(LC_ALL, nullptr);
        active_ = std::setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr;
    }
    ~CommaDecimalLocale()
    {
        if (active_)
            std::setlocale(LC_ALL, previous_.c_str());
        if (oldLocPath_)
            setenv("LOCPATH", oldLocPath_->c_str(), 1);
        else
            unsetenv("LOCPATH");
        // The error_code overload reports a failed removal here instead of throwing out of the
        // destructor.
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }
    // A copy would restore the locale and delete the folder a second time.
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    [[nodiscard]] bool active() const { return active_; }

private:
    std::filesystem::path folder_;
    std::optional<std::string> oldLocPath_;
    std::string previous_;
    bool active_ = false;
};

} // namespace

TEST(PromptDescription, WritesEveryFactInOrder)
{
    struct Case {
        const char* name;
        ContentSummary summary;
        const char* locale;
        std::string expected;
    };
    ContentSummary bare = summaryOf(ContentSummary::Kind::pdf);

    // The blank middle line and the tab must survive in the quoted text.
    ContentSummary full = summaryOf(ContentSummary::Kind::spreadsheet, { "Budget 2026", "", "Loyer\t850" });
    full.formatName = "Numbers";
    full.documentTitle = "Budget familial";
    full.pageCount = 3;
    full.period = DocumentPeriodExtractor::Period { 10, 2026 };
    // Seven labels go in and the first five come out, in the given order: chair is dropped
    // although 0.3 exceeds receipt's 0.125. Two decimals are kept, and the exact tie 0.125 becomes
    // 0.12 while 0.375 becomes 0.38.
    full.labels = { { "document", 0.876 }, { "text", 0.5 }, { "paper", 1.0 }, { "receipt", 0.125 },
        { "table", 0.375 }, { "chair", 0.3 }, { "cat", 0.2 } };
    // The pixel size, the OCR flag and the date are set to show that they add nothing to the
    // description.
    full.pixelWidth = 1024;
    full.pixelHeight = 768;
    full.textFromOCR = true;
    full.date = std::chrono::system_clock::time_point {};

    // 61.2 seconds print as 61, and triple quotes inside the text are passed through unescaped.
    ContentSummary recording = summaryOf(ContentSummary::Kind::audio, { "Bonjour à tous", "\"\"\" cité \"\"\"" });
    recording.duration = 61.2;
    recording.textFromSpeech = true;
    recording.formatName = "MP3";

    // An empty title is still a title and gets its line, whereas lines that are all empty count as
    // no text.
    ContentSummary emptyTitle = summaryOf(ContentSummary::Kind::screenshot, { "", "" });
    emptyTitle.documentTitle = "";

    ContentSummary english = summaryOf(ContentSummary::Kind::email, { "Invoice" });
    // The locale changes the month name alone; the surrounding words stay French.
    english.period = DocumentPeriodExtractor::Period { 10, 2026 };

    const Case cases[] {
        { "bare PDF", bare, "fr-FR", "Type : document PDF\nTexte lu : aucun" },
        { "every fact", full, "fr-FR",
            "Type : tableur (Numbers)\n"
            "Titre des métadonnées : Budget familial\n"
            "Pages : 3\n"
            "Période détectée : octobre 2026\n"
            "Contenu visuel détecté (labels anglais) : document (0.88), text (0.50), paper (1.00), receipt (0.12), "
            "table (0.38)\n"
            "Texte lu :\n"
            "\"\"\"\n"
            "Budget 2026\n"
            "\n"
            "Loyer\t850\n"
            "\"\"\"" },
        { "transcribed recording", recording, "fr-FR",
            "Type : enregistrement audio (MP3)\n"
            "Durée : 61 s\n"
            "Le texte est une transcription automatique de la parole.\n"
            "Texte lu :\n"
            "\"\"\"\n"
            "Bonjour à tous\n"
            "\"\"\" cité \"\"\"\n"
            "\"\"\"" },
        { "empty title, empty lines", emptyTitle, "fr-FR",
            "Type : capture d'écran\nTitre des métadonnées : \nTexte lu : aucun" },
        { "english period", english, "en-US",
            "Type : courrier électronique\nPériode détectée : October 2026\nTexte lu :\n\"\"\"\nInvoice\n\"\"\"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.summary.promptDescription(c.locale), c.expected);
    }
}

TEST(PromptDescription, NamesEveryKindInFrench)
{
    const std::pair<ContentSummary::Kind, const char*> cases[] {
        { ContentSummary::Kind::screenshot, "capture d'écran" }, { ContentSummary::Kind::photo, "photo" },
        { ContentSummary::Kind::image, "image" }, { ContentSummary::Kind::pdf, "document PDF" },
        { ContentSummary::Kind::document, "document texte" }, { ContentSummary::Kind::spreadsheet, "tableur" },
        { ContentSummary::Kind::presentation, "présentation" },
        { ContentSummary::Kind::email, "courrier électronique" },
        { ContentSummary::Kind::audio, "enregistrement audio" }, { ContentSummary::Kind::video, "vidéo" },
        { ContentSummary::Kind::ebook, "livre numérique" },
    };
    for (const auto& [kind, word] : cases) {
        SCOPED_TRACE(word);
        EXPECT_EQ(summaryOf(kind).promptDescription("fr-FR"), std::string("Type : ") + word + "\nTexte lu : aucun");
    }
}

TEST(PromptDescription, RoundsDurationsHalfAwayFromZero)
{
    // 12.5 and 2.5 tell the rounding modes apart: half-to-even would give 12 and 2. The large
    // values show that no exponent or digit grouping appears.
    const std::pair<double, const char*> cases[] {
        { 12.5, "Durée : 13 s" }, { 12.49, "Durée : 12 s" }, { 0.4, "Durée : 0 s" }, { 2.5, "Durée : 3 s" },
        { 3600, "Durée : 3600 s" }, { 1234567.5, "Durée : 1234568 s" },
    };
    for (const auto& [seconds, line] : cases) {
        SCOPED_TRACE(line);
        ContentSummary summary = summaryOf(ContentSummary::Kind::video);
        summary.duration = seconds;
        EXPECT_EQ(summary.promptDescription("fr-FR"), std::string("Type : vidéo\n") + line + "\nTexte lu : aucun");
    }
}

TEST(PromptDescription, LeavesOutADurationNoReaderCouldMeasure)
{
    // 1e300 is finite but far beyond any built-in integer type, so a test for infinity and NaN
    // would not be enough.
    for (const double seconds : { std::numeric_limits<double>::infinity(), std::nan(""), 1e300 }) {
        SCOPED_TRACE(seconds);
        ContentSummary summary = summaryOf(ContentSummary::Kind::audio);
        summary.duration = seconds;
        EXPECT_EQ(summary.promptDescription("fr-FR"), "Type : enregistrement audio\nTexte lu : aucun");
    }
}

TEST(PromptDescription, WritesTheCappedText)
{
    ContentSummary summary = summaryOf(ContentSummary::Kind::document, { std::string(1000, 'a'), std::string(600, 'b') });
    // The cap counts the line break: 1000 + 1 + 499 makes 1500 characters.
    const std::string expected = "Type : document texte\nTexte lu :\n\"\"\"\n" + std::string(1000, 'a') + "\n"
        + std::string(499, 'b') + "\n\"\"\"";
    EXPECT_EQ(summary.promptDescription("fr-FR"), expected);
}

TEST(PromptDescription, KeepsFullStopsUnderACommaDecimalLocale)
{
    // Has to outlive the description call below, since its destructor puts the old locale back.
    const CommaDecimalLocale locale;
    if (!locale.active())
        GTEST_SKIP() << "no fr_FR locale could be built here";
    char check[16];
    std::snprintf(check, sizeof check, "%.2f", 0.5);
    // Proves that printf-style output really uses commas now; otherwise the full stops expected
    // below would prove nothing.
    ASSERT_STREQ(check, "0,50") << "the comma-decimal locale is not in effect";

    ContentSummary summary = summaryOf(ContentSummary::Kind::photo);
    summary.labels = { { "beach", 0.876 }, { "sea", 0.5 } };
    summary.duration = 1234567.5;
    EXPECT_EQ(summary.promptDescription("fr-FR"),
        "Type : photo\nDurée : 1234568 s\nContenu visuel détecté (labels anglais) : beach (0.88), sea (0.50)\n"
        "Texte lu : aucun");
}
