/*
 * Pins down how name patterns such as "{date:yyyy-MM-dd} {title}" are validated, rendered,
 * labelled and stored as JSON. Tables pair an input with its exact expected result, and a scoped
 * trace names the row that fails. Rendering takes a pattern and a context to a finished name, so
 * its rows also cover the tidying and sanitising around token replacement. The helpers supply a
 * fixed instant, a ready context and validation errors as comparable values.
 */
#include "naming/NameTemplate.h"

#include "text/Dates.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace lumaro;
using Kind = ContentSummary::Kind;

namespace {

// The time is wall-clock time in Paris, the zone context() also uses, so the day prints as 5 March
// whatever zone the machine runs in. The result is dereferenced unchecked, so the arguments must
// form a real time.
std::chrono::system_clock::time_point march5(int hour = 10, int minute = 0)
{
    return *text::makeDate(2026, 3, 5, "Europe/Paris", hour, minute);
}

// A row empties a token by passing std::nullopt as the date or "" as the original; the defaults
// fill in what the row does not test.
NameTemplate::Context context(std::string title, std::optional<std::chrono::system_clock::time_point> date,
    Kind kind = Kind::document, std::string original = "IMG_0001", std::string locale = "fr_FR")
{
    return NameTemplate::Context { std::move(title), date, kind, std::move(original), std::move(locale),
        "Europe/Paris" };
}

// Turns the exception into a value, std::nullopt meaning a valid pattern, so rows can compare with
// ==. An exception of another type escapes and fails the test.
std::optional<NameTemplate::ValidationError> validationError(const std::string& pattern)
{
    try {
        NameTemplate { pattern }.validate();
        return std::nullopt;
    } catch (const NameTemplate::ValidationError& error) {
        return error;
    }
}

} // namespace

TEST(NameTemplateValidation, ReportsTheFirstFaultInOrder)
{
    using Error = NameTemplate::ValidationError;
    struct Case {
        const char* pattern;
        std::optional<Error> expected;
    };
    // Brace counts come first, then unknown tokens from left to right, then the missing title.
    // "{Title}" therefore reports an unknown token, not a missing title. In "{title} {é}{bar:x}"
    // the group {é} is not read as a token, so the fault is bar, named without its argument.
    const Case cases[] {
        { "{date:yyyy-MM-dd} {title}", std::nullopt },
        { "{title:upper}", std::nullopt },
        { "}{title}{", std::nullopt }, // only the counts of braces matter
        { "{title} {date_x}", std::nullopt }, // no token at all
        { "{title} {Date}", Error::unknownToken("Date") },
        { "{foo} {title} {bar}", Error::unknownToken("foo") },
        { "{title} {é}{bar:x}", Error::unknownToken("bar") },
        { "{date}", Error::missingTitle() },
        { "", Error::missingTitle() },
        { "plain text", Error::missingTitle() },
        { "{Title}", Error::unknownToken("Title") },
        { "{title", Error::unbalancedBraces() },
        { "{title}}", Error::unbalancedBraces() },
        { "{foo} {title", Error::unbalancedBraces() }, // braces are counted before tokens
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(validationError(c.pattern), c.expected);
        // isValid() has to agree with validate(): true exactly when no error is expected.
        EXPECT_EQ(NameTemplate { c.pattern }.isValid(), !c.expected);
    }
}

TEST(NameTemplateValidation, DescribesErrorsInFrench)
{
    EXPECT_EQ(NameTemplate::ValidationError::unknownToken("Date").description(), "Jeton inconnu : {Date}.");
    // Names that look like format placeholders must come out unchanged.
    EXPECT_EQ(NameTemplate::ValidationError::unknownToken("%s").description(), "Jeton inconnu : {%s}.");
    EXPECT_EQ(NameTemplate::ValidationError::unknownToken("%1").description(), "Jeton inconnu : {%1}.");
    EXPECT_EQ(NameTemplate::ValidationError::missingTitle().description(), "Le modèle doit contenir {title}.");
    EXPECT_EQ(NameTemplate::ValidationError::unbalancedBraces().description(), "Accolades non appariées.");
    // Equality includes the token name; the table above relies on it to tell which token was
    // reported.
    EXPECT_NE(NameTemplate::ValidationError::unknownToken("a"), NameTemplate::ValidationError::unknownToken("b"));
}

TEST(NameTemplateRendering, InsertsTokensAndTidiesWhatEmptyOnesLeave)
{
    struct Case {
        const char* label;
        std::string pattern;
        NameTemplate::Context context;
        std::string expected;
    };
    // Without a date, "{date} - {kind} - {title}" would leave " - Vidéo - Title", so the separator
    // in front is dropped. A run such as "--" becomes " - ", while a single "_" stays. Slashes and
    // colons from a date format are sanitised too: 05/03/2026 gives 05-03-2026 and 14:05 gives
    // 14-05. The invalid "{nom}" falls back to the default pattern instead of failing.
    const Case cases[] {
        { "default pattern", "{date:yyyy-MM-dd} {title}", context("Facture électricité", march5()),
            "2026-03-05 Facture électricité" },
        { "default pattern without a date", std::string(NameTemplate::defaultPattern),
            context("Facture électricité", std::nullopt), "Facture électricité" },
        { "empty original", "{title} ({original})", context("Title", march5(), Kind::document, ""), "Title" },
        { "original", "{title} ({original})", context("Title", march5()), "Title (IMG_0001)" },
        { "empty brackets with spaces", "{title} [ {original} ]", context("Title", march5(), Kind::pdf, ""), "Title" },
        { "separator left in front", "{date} - {kind} - {title}", context("Title", std::nullopt, Kind::video),
            "Vidéo - Title" },
        { "separator run", "{title}--{kind}", context("Title", march5(), Kind::screenshot), "Title - Capture" },
        { "separator run in English", "{title}--{kind}",
            context("Title", march5(), Kind::screenshot, "x", "en_US"), "Title - Screenshot" },
        { "mixed separators", "{title} _·— {kind}", context("Title", march5(), Kind::audio), "Title - Audio" },
        { "single separators stay", "{title}_{kind}·x–y", context("Title", march5(), Kind::pdf), "Title_PDF·x–y" },
        { "day first with slashes", "{date:dd/MM/yyyy} {title}", context("Title", march5()), "05-03-2026 Title" },
        { "time", "{date:HH:mm} {title}", context("Title", march5(14, 5)), "14-05 Title" },
        { "empty format", "{date:} {title}", context("Title", march5()), "2026-03-05 Title" },
        { "month names in French", "{date:d MMMM yyyy} {title}", context("Title", march5()), "5 mars 2026 Title" },
        { "month names in English", "{date:d MMMM yyyy} {title}",
            context("Title", march5(), Kind::pdf, "x", "en_US"), "5 March 2026 Title" },
        { "argument ignored", "{title:upper}", context("Title", march5()), "Title" },
        { "unmatched brace group", "{title} {date_x}", context("Title", march5()), "Title {date_x}" },
        { "invalid pattern", "{nom}", context("Title", march5()), "2026-03-05 Title" },
        { "spaces collapsed and sanitised", "  {title}   ?{kind}.", context("Fac:ture", std::nullopt, Kind::ebook),
            "Fac-ture Livre" },
        { "nothing left", "{date} {title}", context("", std::nullopt), "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(NameTemplate { c.pattern }.render(c.context), c.expected);
    }
}

TEST(NameTemplateRendering, FormatsTheDateInTheContextTimeZone)
{
    // 23:30 UTC is already 6 March in Paris, still 5 March in New York.
    const auto lateUtc = *text::makeDate(2026, 3, 5, "UTC", 23, 30);
    auto paris = context("Title", lateUtc);
    EXPECT_EQ(NameTemplate {}.render(paris), "2026-03-06 Title");
    // The instant stays the same and just the zone changes, so the different day must come from
    // the context.
    paris.timeZone = "America/New_York";
    EXPECT_EQ(NameTemplate {}.render(paris), "2026-03-05 Title");
}

TEST(NameTemplate, WordsForKindsFollowTheLanguage)
{
    struct Case {
        Kind kind;
        const char* french;
        const char* english;
    };
    const Case cases[] {
        { Kind::screenshot, "Capture", "Screenshot" },
        { Kind::photo, "Photo", "Photo" },
        { Kind::image, "Image", "Image" },
        { Kind::pdf, "PDF", "PDF" },
        { Kind::document, "Document", "Document" },
        { Kind::spreadsheet, "Tableur", "Spreadsheet" },
        { Kind::presentation, "Présentation", "Presentation" },
        { Kind::email, "E-mail", "Email" },
        { Kind::audio, "Audio", "Audio" },
        { Kind::video, "Vidéo", "Video" },
        { Kind::ebook, "Livre", "Book" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english);
        // The region does not matter, and either "_" or "-" may precede it.
        for (const char* locale : { "fr", "fr_FR", "fr_CA", "fr-BE" })
            EXPECT_EQ(NameTemplate::kindLabel(c.kind, locale), c.french) << locale;
        // "frr" begins with "fr" but is another language, so a bare prefix test would give the
        // wrong words. Other languages and an empty locale get English.
        for (const char* locale : { "en_US", "de_DE", "", "frr" })
            EXPECT_EQ(NameTemplate::kindLabel(c.kind, locale), c.english) << locale;
    }
}

TEST(NameTemplate, CodesItsPatternOnly)
{
    const NameTemplate custom { "{kind} {title}" };
    EXPECT_EQ(custom.toJson().dump(), R"({"pattern":"{kind} {title}"})");
    EXPECT_EQ(NameTemplate::fromJson(custom.toJson()), custom);
    // An invalid pattern decodes as it is; it is checked when used.
    EXPECT_EQ(NameTemplate::fromJson(Json { { "pattern", "{nom" } }).pattern, "{nom");
    // A missing key and a value of the wrong type are decoding errors, unlike a faulty pattern
    // string.
    EXPECT_THROW((void)NameTemplate::fromJson(Json::object()), DecodingError);
    EXPECT_THROW((void)NameTemplate::fromJson(Json { { "pattern", 3 } }), DecodingError);
    EXPECT_EQ(NameTemplate::defaultTemplate().pattern, "{date:yyyy-MM-dd} {title}");
}
