/*
 * Checks that ISO 8601 text becomes a UTC date, that text without a zone keeps an empty one, and
 * that malformed or impossible dates give nothing.
 */
#include "text/Iso8601.h"

#include <gtest/gtest.h>

using lumaro::text::makeDate;
using lumaro::text::parseIso8601;

TEST(Iso8601, ReadsTheFormsDocumentMetadataUses)
{
    EXPECT_EQ(parseIso8601("2026-03-01T10:15:00Z"), makeDate(2026, 3, 1, "UTC", 10, 15));
    // 10:15:30 less the offset of 1:30 is 8:45:30; the expected date has no fraction, so .125 is
    // dropped.
    EXPECT_EQ(parseIso8601("2026-03-01T10:15:30.125+01:30"), makeDate(2026, 3, 1, "UTC", 8, 45, 30));
    EXPECT_EQ(parseIso8601("2026-03-01T10:15-0500"), makeDate(2026, 3, 1, "UTC", 15, 15));
    EXPECT_EQ(parseIso8601("2026-03-01"), makeDate(2026, 3, 1));
    EXPECT_EQ(parseIso8601(" 2026-03-01T10:15:00 "), makeDate(2026, 3, 1, "", 10, 15));
    for (const char* bad : { "", "2026-02-30", "2026-3-1", "01/03/2026", "2026-03-01T25:00:00Z", "٢٠٢٦-03-01" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseIso8601(bad));
    }
}
