#include "extraction/DocumentSummarizer.h"

#include "extraction/SummarizerError.h"
#include "support/TemporaryFolder.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

using lumaro::DocumentSummarizer;

TEST(DocumentText, HtmlLosesScriptsStylesAndTagsThenDecodesEntities)
{
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        { "<p>Bonjour</p>", " Bonjour " },
        { "a<SCRIPT type=x>\nvar s = '<p>';\n</Script>b", "a b" },
        { "<style>p{}</style><b>x</b>", "  x " },
        { "<scripts>keep</scripts>", " keep " },
        { "1 &lt; 2 &amp;&amp; 3&nbsp;&gt;&quot;&#39;", "1 < 2 && 3 >\"'" },
        // Entities are decoded after the tags are gone, so an escaped tag survives as text;
        // "&amp;" comes first, so a doubly escaped sign ends as the sign itself.
        { "&lt;b&gt;gras&lt;/b&gt; &amp;lt;", "<b>gras</b> <" },
        { "ligne 1\n\n  ligne 2", "ligne 1\n\n  ligne 2" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(DocumentSummarizer::plainText(c.html), c.text);
    }
}

TEST(DocumentText, DecodesUtf8CutInsideACharacterElseLatin1)
{
    EXPECT_EQ(DocumentSummarizer::decodeText("\xC3\xA9t\xC3\xA9"), "été");
    EXPECT_EQ(DocumentSummarizer::decodeText("caf\xC3"), "caf");
    EXPECT_EQ(DocumentSummarizer::decodeText("ab\xF0\x9F\x98"), "ab");
    EXPECT_EQ(DocumentSummarizer::decodeText("caf\xE9 cr\xE8me"), "café crème");
    // A bad byte before the end is not a cut character.
    EXPECT_EQ(DocumentSummarizer::decodeText("\xE9t\xE9 ok"), "été ok");
    EXPECT_EQ(DocumentSummarizer::decodeText(""), "");
}

TEST(DocumentText, CleanLinesTrimsDropsBlanksAndKeepsSixty)
{
    std::string text;
    for (int i = 1; i <= 100; ++i)
        text += "\t ligne " + std::to_string(i) + "  \n \n\r\n";
    const auto lines = DocumentSummarizer::cleanLines(text);
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_EQ(lines.front(), "ligne 1");
    EXPECT_EQ(lines.back(), "ligne 60");
}

TEST(DocumentText, ReadsABoundedPrefixAndFailsOnMissingFiles)
{
    lumaro::testing::TemporaryFolder folder;
    // The 65,536th byte is the first of a two-byte "é".
    std::string bytes(65535, 'a');
    bytes += "\xC3\xA9 suite";
    lumaro::testing::writeFile(folder / "long.txt", bytes);
    const auto text = DocumentSummarizer::readPrefix(folder / "long.txt", DocumentSummarizer::prefixBytes);
    EXPECT_EQ(text, std::string(65535, 'a'));
    try {
        (void)DocumentSummarizer::readPrefix(folder / "missing.txt", 10);
        FAIL() << "no error";
    } catch (const lumaro::SummarizerError& error) {
        EXPECT_EQ(error, lumaro::SummarizerError::unreadable(folder / "missing.txt"));
    }
}
