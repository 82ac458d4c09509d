// Lists of folder names as French and English write them.
#include "text/ListFormat.h"

#include <gtest/gtest.h>

namespace lumaro::text {
namespace {

TEST(ListFormatTest, JoinsWithTheLocalesSeparatorsAndWordForAnd)
{
    struct Case {
        std::vector<std::string> names;
        const char* locale;
        const char* expected;
    };
    // An empty list gives an empty text and one name stands alone. From three names on, the
    // locales differ: French puts no comma before "et", while US English keeps one before "and".
    const Case cases[] = {
        { {}, "fr-FR", "" },
        { { "Bureau" }, "fr-FR", "Bureau" },
        { { "Bureau", "Téléchargements" }, "fr-FR", "Bureau et Téléchargements" },
        { { "Bureau", "Documents", "Téléchargements" }, "fr-FR", "Bureau, Documents et Téléchargements" },
        { { "Desktop", "Documents", "Downloads" }, "en-US", "Desktop, Documents, and Downloads" },
    };
    for (const auto& c : cases) {
        // The expected text names the failing case; for the empty list that trace is blank.
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(formatList(c.names, c.locale), c.expected);
    }
}

} // namespace
} // namespace lumaro::text
