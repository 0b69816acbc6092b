// Level 1's content as the code sees it: the item pictures that every part of the game places.
#include <string>

#include "tests/level1/level1_test.hpp"

namespace km::test {
namespace {

// Icons, the drag copy, pickups and the window all place an item's picture at its origin, and a slot holds
// 64 pixels: a picture off centre or too wide would stick out of its slot.
TEST(Level1Content, ItemPicturesAreCentredAndFitASlot) {
    Stage stage(level1Library());
    for (int i = 1; i <= 21; ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        ClipPtr picture = stage.create("L1Item" + std::to_string(i));
        auto box = picture->bounds(picture.get());
        ASSERT_TRUE(box);
        EXPECT_GE(box->x, -32);
        EXPECT_GE(box->y, -32);
        EXPECT_LE(box->x + box->w, 32);
        EXPECT_LE(box->y + box->h, 32);
        EXPECT_NEAR(box->x + box->w / 2, 0, 8);
        EXPECT_NEAR(box->y + box->h / 2, 0, 8);
    }
    EXPECT_EQ(stage.log().contentErrors(), 0);
}

}  // namespace
}  // namespace km::test
