#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/Color.h"
#include "platform/graphics/ContentMode.h"
#include "platform/graphics/Geometry.h"

using namespace platform::graphics;

TEST(GraphicsGeometry, RectHelpersStandardizeAndHandleNull) {
    Rect a(0, 0, 100, 50);
    Rect flipped(100, 50, -100, -50);
    EXPECT_EQ(a, flipped);
    EXPECT_EQ(flipped.minX(), 0);
    EXPECT_EQ(flipped.maxY(), 50);

    EXPECT_TRUE(rectContainsPoint(a, {0, 0}));
    EXPECT_TRUE(rectContainsPoint(a, {99.5, 49.5}));
    EXPECT_FALSE(rectContainsPoint(a, {100, 10}));  // right edge is outside
    EXPECT_FALSE(rectContainsPoint(a, {10, -0.1}));

    EXPECT_TRUE(rectIntersectsRect(a, Rect(90, 40, 20, 20)));
    EXPECT_FALSE(rectIntersectsRect(a, Rect(100, 0, 10, 10)));  // touching only
    EXPECT_EQ(rectIntersection(a, Rect(90, 40, 20, 20)), Rect(90, 40, 10, 10));
    EXPECT_TRUE(rectIntersection(a, Rect(200, 0, 1, 1)).isNull());
    EXPECT_TRUE(rectIsEmpty(Rect::null()));
    EXPECT_TRUE(rectIsEmpty(Rect(5, 5, 0, 10)));

    EXPECT_EQ(rectUnion(a, Rect(-10, 60, 5, 5)), Rect(-10, 0, 110, 65));
    EXPECT_EQ(rectUnion(Rect::null(), a), a);
    EXPECT_EQ(rectInset(a, 10, 5), Rect(10, 5, 80, 40));
    EXPECT_EQ(rectInset(a, -5, -5), Rect(-5, -5, 110, 60));
    EXPECT_TRUE(rectInset(a, 60, 0).isNull());
    EXPECT_EQ(rectOffset(a, 3, -4), Rect(3, -4, 100, 50));
    EXPECT_EQ(edgeInsetsInsetRect(a, EdgeInsets{1, 2, 3, 4}), Rect(2, 1, 94, 46));
    EXPECT_EQ(rectIntegral(Rect(0.5, 0.2, 10.1, 10.0)), Rect(0, 0, 11, 11));
}

TEST(GraphicsGeometry, AffineTransformsComposeAndInvert) {
    // Rotating a quarter turn moves the x axis onto the y axis (downwards on screen).
    Point p = AffineTransform::rotation(M_PI / 2).apply(Point{1, 0});
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_NEAR(p.y, 1, 1e-12);

    // Scale first, then translate.
    AffineTransform t = AffineTransform::scale(2, 3).concat(AffineTransform::translation(10, 20));
    EXPECT_EQ(t.apply(Point{1, 1}), (Point{12, 23}));
    // translated() applies the translation before the existing transform.
    EXPECT_EQ(AffineTransform::scale(2, 3).translated(10, 20).apply(Point{1, 1}), (Point{22, 63}));

    Point back = t.inverted().apply(t.apply(Point{-7, 4.5}));
    EXPECT_NEAR(back.x, -7, 1e-12);
    EXPECT_NEAR(back.y, 4.5, 1e-12);
    AffineTransform singular = AffineTransform::scale(0, 1);
    EXPECT_EQ(singular.inverted(), singular);

    Rect box = AffineTransform::rotation(M_PI / 2).apply(Rect(0, 0, 10, 20));
    EXPECT_NEAR(box.minX(), -20, 1e-9);
    EXPECT_NEAR(box.width(), 20, 1e-9);
    EXPECT_NEAR(box.height(), 10, 1e-9);
}

TEST(GraphicsGeometry, ContentModesPlaceContent) {
    Rect bounds(0, 0, 100, 50);
    Size content{20, 20};
    struct Case {
        ContentMode mode;
        Rect expected;
    } cases[] = {
        {ContentMode::ScaleToFill, Rect(0, 0, 100, 50)},
        {ContentMode::ScaleAspectFit, Rect(25, 0, 50, 50)},
        {ContentMode::ScaleAspectFill, Rect(0, -25, 100, 100)},
        {ContentMode::Center, Rect(40, 15, 20, 20)},
        {ContentMode::Top, Rect(40, 0, 20, 20)},
        {ContentMode::Bottom, Rect(40, 30, 20, 20)},
        {ContentMode::Left, Rect(0, 15, 20, 20)},
        {ContentMode::Right, Rect(80, 15, 20, 20)},
        {ContentMode::TopLeft, Rect(0, 0, 20, 20)},
        {ContentMode::BottomRight, Rect(80, 30, 20, 20)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(contentRect(c.mode, content, bounds), c.expected)
            << "mode " << static_cast<int>(c.mode);
    }
    EXPECT_EQ(contentRect(ContentMode::Center, Size{0, 0}, bounds), bounds);
}

TEST(GraphicsColor, HexTextsAndComponents) {
    struct Case {
        const char* text;
        std::uint32_t argb;
    } cases[] = {
        {"0xe5ddd1", 0xffe5ddd1},
        {"0XE5DDD1", 0xffe5ddd1},
        {"e83e0b", 0xffe83e0b},
        {"#979797", 0xff979797},
        {" 0x333333 ", 0xff333333},
        {"#fff", 0xffffffff},
        // Invalid texts give opaque black.
        {"", 0xff000000},
        {"0x", 0xff000000},
        {"0xzzzzzz", 0xff000000},
        {"0x1234567", 0xff000000},
    };
    for (const Case& c : cases) EXPECT_EQ(Color::fromHex(c.text).argb8(), c.argb) << c.text;
    EXPECT_FALSE(Color::parseHex("nope").has_value());

    Color orange = Color::fromHex(std::uint32_t{0x12ff8000});  // high bits ignored
    EXPECT_DOUBLE_EQ(orange.red(), 1.0);
    EXPECT_NEAR(orange.green(), 0.502, 0.001);
    EXPECT_DOUBLE_EQ(orange.blue(), 0.0);
    EXPECT_DOUBLE_EQ(orange.alpha(), 1.0);

    Color c = Color::fromRGB8(245, 93, 34);
    EXPECT_DOUBLE_EQ(c.green(), 93 / 255.0);
    EXPECT_EQ(Color::white(0.5, 0.25).argb8(), 0x40808080u);
    EXPECT_EQ(Color::clear().alpha(), 0);
    EXPECT_EQ(Color(2, -1, 0.5, 3).argb8(), 0xffff0080u);  // clamped
    EXPECT_EQ(c.withAlpha(0.5).alpha(), 0.5);
}
