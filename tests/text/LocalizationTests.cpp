// Values going into localised texts: "%1" to "%9", filled in one pass.
#include "text/Localization.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumaro::text {
namespace {

TEST(LocalizationTest, PlaceholdersTakeTheirValuesOnceWhateverTheValuesHold)
{
    struct Case {
        const char* text;
        std::vector<std::string> values;
        const char* expected;
    };
    const Case cases[] = {
        { "Renommé : %1", { "Facture.pdf" }, "Renommé : Facture.pdf" },
        // Values in another order than their numbers, as a translation may put them.
        { "%2 pour %1", { "3 fichiers", "2 propositions" }, "2 propositions pour 3 fichiers" },
        // A value that looks like a placeholder is shown as it is, never filled in turn.
        { "Renommé : %1", { "%1.pdf" }, "Renommé : %1.pdf" },
        { "Analyse de « %1 » : %2 / %3", { "%2 %3", "4", "9" }, "Analyse de « %2 %3 » : 4 / 9" },
        { "%1 pour %2", { "%2", "%1" }, "%2 pour %1" },
        // Nothing to fill: the text stays as written, a lone "%" and a number after one included.
        { "Cocher ≥ %1", {}, "Cocher ≥ %1" },
        { "%3 sur %1", { "a" }, "%3 sur a" },
        { "100 % et %", { "x" }, "100 % et %" },
        { "%%1", { "x" }, "%x" },
        { "%1%1", { "ab" }, "abab" },
        { "", { "x" }, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<std::string_view> values(c.values.begin(), c.values.end());
        EXPECT_EQ(substitute(c.text, values), c.expected);
    }
}

TEST(LocalizationTest, ValuesGoInAfterTheLookup)
{
    // Without a catalogue the French text is its own translation; the values follow it.
    EXPECT_EQ(localizedWith("Accès perdu à « %1 ». Ajoutez-le à nouveau.", { "%1 Factures" }),
        "Accès perdu à « %1 Factures ». Ajoutez-le à nouveau.");
}

} // namespace
} // namespace lumaro::text
