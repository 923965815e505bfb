// The layout at other sizes, the rule both windows place their controls by.
#include <gtest/gtest.h>

#include "document/RoomRule.h"

namespace {

// Two panes side by side, 300 and 100 wide, 200 high, in a 420 x 300 client.
const TRoomRule kRule({10, 50, 300, 200}, {310, 50, 100, 200}, 420, 300);

TEST(RoomRule, TheStoredSizeMovesNothing) {
    const TRoom room = kRule.RoomFor(420, 300);
    EXPECT_EQ(kRule.LeftPane(room), (TLayoutRect{10, 50, 300, 200}));
    EXPECT_EQ(kRule.RightPane(room), (TLayoutRect{310, 50, 100, 200}));
    EXPECT_EQ(kRule.Other({5, 5, 20, 20}, room), (TLayoutRect{5, 5, 20, 20}));
}

TEST(RoomRule, ThePanesShareTheGrowthByTheirWidths) {
    const TRoom room = kRule.RoomFor(420 + 100, 300 + 40);
    EXPECT_EQ(kRule.LeftPane(room), (TLayoutRect{10, 50, 375, 240}));
    EXPECT_EQ(kRule.RightPane(room), (TLayoutRect{385, 50, 125, 240}));
    // Above the left pane: stays; right of it: with the right pane; right
    // of both: with the right edge; below them: with their bottom.
    EXPECT_EQ(kRule.Other({20, 10, 40, 20}, room), (TLayoutRect{20, 10, 40, 20}));
    EXPECT_EQ(kRule.Other({320, 10, 40, 20}, room), (TLayoutRect{395, 10, 40, 20}));
    EXPECT_EQ(kRule.Other({412, 10, 6, 20}, room), (TLayoutRect{512, 10, 6, 20}));
    EXPECT_EQ(kRule.Other({20, 260, 40, 20}, room), (TLayoutRect{20, 300, 40, 20}));
    EXPECT_EQ(kRule.Picture({0, 0, 420, 120}, room, 520), (TLayoutRect{0, 0, 520, 160}));
}

TEST(RoomRule, NothingShrinksBelowAFewLinesOfAFewWords) {
    // The left pane can give 140 columns, the right none; both give 100 lines.
    EXPECT_EQ(kRule.SmallestClient(), (TLayoutRect{0, 0, 280, 200}));
    const TRoom room = kRule.RoomFor(10, 10);
    EXPECT_EQ(kRule.LeftPane(room).Height, 100);
    EXPECT_EQ(kRule.LeftPane(room).Width + kRule.RightPane(room).Width, 400 - 140);
}

}  // namespace
