#include <gtest/gtest.h>

#include "platform/uikit/UIActivityIndicatorView.h"

using namespace platform::ui;

namespace {

TEST(UIKitActivityIndicatorTest, SizeByStyleAndHidingWhenStopped) {
    auto large = UIActivityIndicatorView::create(UIActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_EQ(large->frame(), Rect(0, 0, 37, 37));
    EXPECT_TRUE(large->isHidden());
    large->startAnimating();
    EXPECT_TRUE(large->isAnimating());
    EXPECT_FALSE(large->isHidden());
    large->stopAnimating();
    EXPECT_TRUE(large->isHidden());
    large->setHidesWhenStopped(false);
    EXPECT_FALSE(large->isHidden());
    large->setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle::Gray);
    EXPECT_EQ(large->frame().size, (Size{20, 20}));
    auto placed = UIActivityIndicatorView::create(Rect(5, 6, 20, 20),
                                                  UIActivityIndicatorViewStyle::White);
    EXPECT_EQ(placed->frame(), Rect(5, 6, 20, 20));
    EXPECT_FALSE(placed->isUserInteractionEnabled());
}

}  // namespace
