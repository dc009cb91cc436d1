/*
 * Checks that ListingFont replaces a fixed font whose columns would not line up and keeps one that
 * is already monospaced. Fonts are judged by measured text widths, not by family name.
 */
#include "qt/listing_font.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace ostrel {
namespace {

bool ColumnsLineUp(const QFont& font)
{
    // Four narrow letters must measure exactly as wide as four broad ones, and digits as wide as
    // dashes.
    const QFontMetricsF metrics(font);
    return metrics.horizontalAdvance("iiii") == metrics.horizontalAdvance("MMMM") &&
           metrics.horizontalAdvance("0000") == metrics.horizontalAdvance("----");
}

// DejaVu comes with the project's dependencies, so both kinds of font are here.
TEST(ListingFont, AProportionalDesktopFixedFontGivesWayToAMonospacedOne)
{
    QFont proportional("DejaVu Sans", 13);
    // QFontInfo names the font really matched, so a substitute stops the test here.
    ASSERT_EQ(QFontInfo(proportional).family(), "DejaVu Sans");
    ASSERT_FALSE(ColumnsLineUp(proportional)) << "the premise: a font whose columns do not line up";

    const QFont listing = ListingFont(proportional);
    EXPECT_TRUE(ColumnsLineUp(listing)) << QFontInfo(listing).family().toStdString();
    EXPECT_EQ(QFontInfo(listing).pointSize(), 13) << "the desktop's size stays";
}

TEST(ListingFont, AMonospacedDesktopFixedFontIsKept)
{
    const QFont mono("DejaVu Sans Mono", 11);
    ASSERT_TRUE(ColumnsLineUp(mono));
    EXPECT_EQ(ListingFont(mono), mono);
}

}  // namespace
}  // namespace ostrel
