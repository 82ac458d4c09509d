// The contrast ratio of two colours as the accessibility guidelines reckon it, and a text
// colour raised just enough to read on its ground.
#include "ui/Contrast.h"

#include <gtest/gtest.h>

namespace lumaro::testing {
namespace {

    TEST(Contrast, RatiosAreTheGuidelinesOnes)
    {
        struct Case {
            QColor first;
            QColor second;
            double expected;
        };
        const Case cases[] = {
            { Qt::black, Qt::white, 21.0 },
            { Qt::white, Qt::black, 21.0 },
            { QColor(0x77, 0x77, 0x77), Qt::white, 4.48 },
            { QColor(0x76, 0x76, 0x76), Qt::white, 4.54 },
            { QColor(0x80, 0x80, 0x80), QColor(0x80, 0x80, 0x80), 1.0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.first.name().toStdString() + " on " + c.second.name().toStdString());
            EXPECT_NEAR(ui::Contrast::ratio(c.first, c.second), c.expected, 0.01);
        }
    }

    TEST(Contrast, AHalfTransparentColourIsBlendedIntoItsGround)
    {
        const QColor drawn = ui::Contrast::over(QColor(0, 0, 0, 128), Qt::white);
        EXPECT_EQ(drawn.alpha(), 255);
        EXPECT_NEAR(drawn.red(), 127, 1);
    }

    TEST(Contrast, ATextColourIsRaisedOnlyAsFarAsItMustBe)
    {
        const QColor ground(0xdc, 0xdc, 0xdc);
        // Black at half opacity on that grey reads at about 3.7:1.
        const QColor raised = ui::Contrast::readable(QColor(0, 0, 0, 128), Qt::black, ground);
        EXPECT_GE(ui::Contrast::ratio(raised, ground), ui::Contrast::textMinimum);
        EXPECT_LT(ui::Contrast::ratio(raised, ground), 6.0) << "still a secondary colour, not the text's own";
        // Already readable: left as drawn.
        EXPECT_EQ(ui::Contrast::readable(QColor(0x20, 0x20, 0x20), Qt::black, Qt::white).name(),
            QStringLiteral("#202020"));
        // Nothing reaches the ratio (mid grey on white is 3.95:1): the strong colour itself.
        EXPECT_EQ(
            ui::Contrast::readable(QColor(0x90, 0x90, 0x90), QColor(0x80, 0x80, 0x80), Qt::white).name(),
            QStringLiteral("#808080"));
    }

} // namespace
} // namespace lumaro::testing
