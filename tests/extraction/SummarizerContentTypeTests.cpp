/*
 * Checks that a content type comes from the file name alone, whether or not the file exists, and
 * that two errors are equal only when both case and payload agree.
 */
#include "extraction/Summarizer.h"
#include "extraction/SummarizerError.h"
#include "platform/ContentTypes.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lumaro {
namespace {

TEST(SummarizerContentType, ComesFromTheNameNotTheContent)
{
    const testing::TemporaryFolder folder;
    const auto file = folder / "vraiment-un-png.pdf";
    // The PNG signature under a .pdf name: a lookup that read the bytes would not answer PDF.
    std::ofstream(file, std::ios::binary) << "\x89PNG\r\n\x1a\n";
    EXPECT_EQ(Summarizer::contentType(file), ContentTypes::withIdentifier("com.adobe.pdf"));

    EXPECT_EQ(Summarizer::contentType("/absent/dossier/facture.pdf"), ContentTypes::withIdentifier("com.adobe.pdf"));
    EXPECT_FALSE(Summarizer::contentType("/absent/LISEZMOI"));
}

TEST(SummarizerError, EqualityComparesCaseAndPayload)
{
    EXPECT_EQ(SummarizerError::unsupportedType("eml"), SummarizerError::unsupportedType("eml"));
    EXPECT_NE(SummarizerError::unsupportedType("eml"), SummarizerError::unsupportedType("pdf"));
    EXPECT_NE(SummarizerError::unreadable("/a.pdf"), SummarizerError::unreadable("/b.pdf"));
    // Same path under two cases, so the case alone must separate them.
    EXPECT_NE(SummarizerError::unreadable("/a.pdf"), SummarizerError::locked("/a.pdf"));
}

} // namespace
} // namespace lumaro
