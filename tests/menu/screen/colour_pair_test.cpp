// Packed attributes and colour pairs.
#include <gtest/gtest.h>

#include "menu/screen/video.h"

namespace {

TEST(ColourPair, EveryPackedAttributeSurvivesTheRoundTrip) {
    for (int a = 0; a < 256; ++a) {
        int fg = -1, bg = -1;
        attribute_to_pair(a, fg, bg);
        EXPECT_EQ(fg, (a & 0x0F) + (a > 127 ? 16 : 0)) << a;
        EXPECT_EQ(bg, a / 16) << a;  // 8-15 for blinking values; make_attribute drops bit 3
        EXPECT_EQ(make_attribute(fg, bg), a) << a;
    }
}

TEST(ColourPair, BackgroundBitThreeIsDropped) {
    EXPECT_EQ(make_attribute(14, 9), 0x1E);
    EXPECT_EQ(make_attribute(30, 1), 0x9E);  // yellow on blue, blinking
}

}  // namespace
