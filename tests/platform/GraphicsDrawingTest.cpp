/*
 * Draws small scenes into off-screen bitmaps and checks the result pixel by pixel, covering
 * shapes, state, gradients, shadows, images, text and the stack of current contexts. Most tests
 * follow one path: an ImageContext owns the bitmap, its GraphicsContext takes the drawing calls,
 * makeImage hands over an image, and pixel() samples it. Colours, clips and transforms stay in
 * force from one call to the next, so the order of the calls is part of what is tested. Drawing is
 * given in points while samples are in pixels, and the two differ wherever a context has a scale
 * other than 1. The text tests also hold drawText to the size that TextMeasurer reports for the
 * same string, font and break mode.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/ImageIO.h"
#include "platform/graphics/TextMeasurer.h"
#include "testing/PureColors.h"

using namespace platform::graphics;

namespace {

using ::testing::kBlue;
using ::testing::kRed;
using ::testing::kWhite;
// Zero alpha and zero colour, which is what the tests expect to read where nothing was drawn or
// where clearRect wiped the drawing.
const Rgba8 kClear{0, 0, 0, 0};

// Compares channel by channel, for blended colours whose rounding may differ by a step or two. The
// EXPECT checks don't stop the test, so one bad sample reports each wrong channel under the same
// label.
void expectDrawnNear(Rgba8 actual, Rgba8 expected, int tolerance, const std::string& where) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << where;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << where;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << where;
    EXPECT_NEAR(actual.a, expected.a, tolerance) << where;
}

// Rows of ink (non-background pixels) in a column range, for text checks.
int inkRows(const Image& img, int x0, int x1, Rgba8 background) {
    int rows = 0;
    for (int y = 0; y < img.pixelHeight(); ++y) {
        for (int x = x0; x < x1; ++x) {
            if (!(img.pixel(x, y) == background)) {
                ++rows;
                // One differing pixel is enough to count the row, so leaving the inner loop here
                // keeps a row from being counted twice. Column x1 itself is not looked at.
                break;
            }
        }
    }
    return rows;
}

// Finds the smallest rectangle holding each pixel that differs from the background. The minimums
// start past the image and the maximums at -1, so the first ink pixel sets all four. The match is
// exact, so a faint antialiased edge counts as ink too.
Rect inkBounds(const Image& img, Rgba8 background) {
    int x0 = img.pixelWidth(), y0 = img.pixelHeight(), x1 = -1, y1 = -1;
    for (int y = 0; y < img.pixelHeight(); ++y) {
        for (int x = 0; x < img.pixelWidth(); ++x) {
            if (img.pixel(x, y) == background) continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    // x1 is still -1 only when no pixel differed, and a null rectangle tells that apart from a
    // real one. Otherwise the + 1 turns inclusive pixel indexes into a size: a single ink pixel at
    // (3, 4) gives Rect(3, 4, 1, 1).
    if (x1 < 0) return Rect::null();
    return Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

}  // namespace

TEST(GraphicsDrawing, SmallDrawingIsSampledWrittenToPngAndReadBack) {
    // A 2x context: 40 x 30 points, 80 x 60 pixels.
    ImageContext canvas(Size{40, 30}, false, 2.0);
    ASSERT_TRUE(canvas.isValid());
    EXPECT_EQ(canvas.pixelWidth(), 80);
    GraphicsContext& gc = canvas.context();
    gc.setFillColor(Color::whiteColor());
    gc.fillRect(Rect(0, 0, 40, 30));
    gc.setFillColor(Color::fromRGB8(255, 0, 0));
    gc.fillRect(Rect(5, 5, 10, 10));
    gc.setStrokeColor(Color::fromRGB8(0, 0, 255));
    gc.setLineWidth(2);
    gc.strokeLine({20, 20}, {40, 20});  // covers y 19..21 points
    gc.setFillColor(Color::fromRGB8(0, 255, 0, 0.5));
    gc.fillEllipseInRect(Rect(25, 0, 10, 10));
    // Has to follow the white fill: it takes pixels back to transparent instead of painting over
    // them, which the sample at (2, 27) relies on.
    gc.clearRect(Rect(0, 25, 5, 5));
    ImagePtr img = canvas.makeImage();
    ASSERT_TRUE(img);
    EXPECT_EQ(img->size(), (Size{40, 30}));

    // Takes points and truncates to a pixel of the 2x bitmap: (15.5, 10) reads pixel (31, 20),
    // just right of the red square, whose last column is 29.
    auto at = [&](double px, double py) { return img->pixel(int(px * 2), int(py * 2)); };
    EXPECT_EQ(at(10, 10), kRed);
    EXPECT_EQ(at(4, 10), kWhite);
    EXPECT_EQ(at(15.5, 10), kWhite);
    EXPECT_EQ(at(30, 20), kBlue);
    EXPECT_EQ(at(30, 22), kWhite);
    // At the centre of the ellipse, half-strength green leaves half of the white's red and blue,
    // 255 * 0.5 = 127.5, while green stays at 255.
    expectDrawnNear(at(30, 5), {128, 255, 128, 255}, 2, "half green over white");
    EXPECT_EQ(at(25.2, 0.2), kWhite);  // outside the ellipse, in its box
    EXPECT_EQ(at(2, 27), kClear);

    // The random number in the name keeps test runs that share the temporary directory from
    // writing over each other's file.
    std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("graphics-drawing-" + std::to_string(std::random_device{}()) + ".png");
    ASSERT_TRUE(ImageIO::writePNG(*img, file.string()));
    ImagePtr back = ImageIO::decodeFile(file.string());
    // The file is removed before the decoded image is checked, so a failed decode doesn't leave it
    // behind.
    std::filesystem::remove(file);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->pixelWidth(), 80);
    // PNG is lossless, so the samples must match exactly, with no tolerance. A step of 3 still
    // reaches the white, red, blue, green and cleared areas.
    for (int y = 0; y < 60; y += 3) {
        for (int x = 0; x < 80; x += 3) {
            ASSERT_EQ(back->pixel(x, y), img->pixel(x, y)) << x << "," << y;
        }
    }
}

TEST(GraphicsDrawing, StateClipAlphaAndTransforms) {
    ImageContext canvas(Size{20, 20});
    GraphicsContext& gc = canvas.context();
    gc.setFillColor(Color::fromRGB8(255, 0, 0));
    // Saves the state with red as the fill colour and no clip, so the red square further down
    // shows that colour, clip and alpha all come back on restore.
    gc.saveState();
    gc.clipToRect(Rect(0, 0, 10, 20));
    gc.setFillColor(Color::fromRGB8(0, 0, 255));
    gc.setAlpha(0.5);
    gc.fillRect(Rect(0, 0, 20, 10));  // only the left half lands, at half strength
    EXPECT_EQ(gc.clipBoundingBox(), Rect(0, 0, 10, 20));
    gc.restoreState();
    gc.restoreState();  // unbalanced: ignored
    gc.saveState();
    gc.translate(10, 10);
    gc.scale(2, 2);
    // The scale applies to the point first and the translation after it: 1 * 2 + 10 = 12. Combined
    // the other way round, the result would be (1 + 10) * 2 = 22.
    EXPECT_EQ(gc.transform().apply(Point{1, 1}), (Point{12, 12}));
    gc.fillRect(Rect(0, 0, 2, 2));  // red again (restored), device 10..14
    gc.restoreState();
    EXPECT_TRUE(gc.transform().isIdentity());
    ImagePtr img = canvas.makeImage();
    // Blue is expected at 255 with alpha 128, not at 128, so pixel() is taken to return colour
    // that is not multiplied by alpha.
    expectDrawnNear(img->pixel(5, 5), {0, 0, 255, 128}, 1, "clipped half blue");
    EXPECT_EQ(img->pixel(15, 5), kClear);
    EXPECT_EQ(img->pixel(13, 13), kRed);
    EXPECT_EQ(img->pixel(15, 15), kClear);
}

TEST(GraphicsDrawing, DashesGradientsAndShadows) {
    ImageContext canvas(Size{100, 60});
    GraphicsContext& gc = canvas.context();
    gc.setStrokeColor(Color::black());
    gc.setLineWidth(2);
    // Four points on and four off from x = 0 gives ink at 0..4, a gap at 4..8 and ink at 8..12,
    // which the samples at 1, 5 and 9 hit in turn.
    gc.setLineDash(0, {4, 4});
    gc.strokeLine({0, 5}, {100, 5});
    gc.setLineDash(0, {});

    // Vertical gradient white -> black over y 10..30, clipped to that band.
    gc.saveState();
    gc.clipToRect(Rect(0, 10, 50, 20));
    gc.drawLinearGradient({Color::whiteColor(), Color::black()}, {0, 1}, {0, 10}, {0, 30});
    gc.restoreState();

    // A red square with a blurred black shadow 6 points down and right.
    gc.saveState();
    gc.setShadow(Size{6, 6}, 2, Color::black());
    gc.setFillColor(Color::fromRGB8(255, 0, 0));
    gc.fillRect(Rect(60, 10, 20, 20));
    gc.restoreState();
    gc.fillRect(Rect(0, 40, 1, 1));  // the shadow does not outlive restoreState

    ImagePtr img = canvas.makeImage();
    EXPECT_EQ(img->pixel(1, 5).a, 255);  // dash on
    EXPECT_EQ(img->pixel(5, 5).a, 0);    // dash off
    EXPECT_EQ(img->pixel(9, 5).a, 255);  // on again
    // Rows are sampled near both ends and in the middle of the 20-point ramp. Row 11 has its
    // centre at 11.5, 7.5% of the way down, so about 236 is due; row 20 gives about 121 and row 29
    // about 6. The limits leave room for small differences in interpolation.
    Rgba8 top = img->pixel(25, 11), mid = img->pixel(25, 20), bottom = img->pixel(25, 29);
    EXPECT_GT(top.r, 220);
    EXPECT_NEAR(mid.r, 128, 16);
    EXPECT_LT(bottom.r, 35);
    EXPECT_EQ(img->pixel(25, 35).a, 0);  // outside the clip
    EXPECT_EQ(img->pixel(70, 20), kRed);
    // The square covers x 60..80 and y 10..30, so its shadow covers x 66..86 and y 16..36. Pixel
    // (83, 33) lies in the shadow but clear of the square, 3 points or so from the shadow's edges,
    // where the blur has little effect.
    Rgba8 shadow = img->pixel(83, 33);
    EXPECT_GT(shadow.a, 150);
    EXPECT_LT(shadow.r, 10);
    EXPECT_EQ(img->pixel(55, 20).a, 0);  // no shadow up-left
    // Column 86 is the first one past the unblurred shadow, so any alpha here comes from the blur,
    // and it must be weaker than further in.
    Rgba8 edge = img->pixel(86, 33);     // blurred edge: partly covered
    EXPECT_GT(edge.a, 0);
    EXPECT_LT(edge.a, shadow.a);
    EXPECT_EQ(img->pixel(0, 41).a, 0);
    EXPECT_EQ(img->pixel(1, 41).a, 0);
    EXPECT_EQ(img->pixel(0, 40).a, 255);
}

TEST(GraphicsDrawing, ImagesWithContentModesAndStretchableCaps) {
    // 4 x 2 pixels: left half red, right half blue.
    const std::uint8_t rgba[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255,
                                 255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    ImagePtr pic = Image::fromRGBA(4, 2, rgba);
    {
        ImageContext canvas(Size{40, 40});
        // The width allows a factor of 40 / 4 = 10 and the height 40 / 2 = 20. Fitting takes the
        // smaller, which leaves 10 empty rows above and below the picture.
        canvas.context().drawImage(*pic, Rect(0, 0, 40, 40), ContentMode::ScaleAspectFit);
        ImagePtr img = canvas.makeImage();
        EXPECT_EQ(img->pixel(20, 5), kClear);  // letterbox above (image is 40 x 20 at y 10)
        EXPECT_EQ(img->pixel(5, 20), kRed);
        EXPECT_EQ(img->pixel(35, 20), kBlue);
        EXPECT_EQ(img->pixel(20, 35), kClear);
    }
    {
        ImageContext canvas(Size{40, 40});
        // Center keeps the natural 4 x 2 size, so the picture starts at x = (40 - 4) / 2 = 18 and
        // y = (40 - 2) / 2 = 19. The samples are its opposite corners and the pixel just left of
        // it.
        canvas.context().drawImage(*pic, Rect(0, 0, 40, 40), ContentMode::Center);
        ImagePtr img = canvas.makeImage();
        EXPECT_EQ(img->pixel(18, 19), kRed);
        EXPECT_EQ(img->pixel(21, 20), kBlue);
        EXPECT_EQ(img->pixel(17, 19), kClear);
    }
    {
        // A 9-slice: 10 x 10 with a 3-pixel red frame around white; caps of 3 stay 3 wide.
        std::vector<std::uint8_t> frame(10 * 10 * 4);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                bool border = x < 3 || x >= 7 || y < 3 || y >= 7;
                // Four bytes a pixel, row after row: pixel (3, 2) starts at byte (2 * 10 + 3) * 4
                // = 92.
                std::uint8_t* p = &frame[(y * 10 + x) * 4];
                p[0] = 255;
                p[1] = p[2] = border ? 0 : 255;
                p[3] = 255;
            }
        }
        ImagePtr bubble = Image::fromRGBA(10, 10, frame.data())->withCapInsets({3, 3, 3, 3});
        ImageContext canvas(Size{60, 30});
        canvas.context().drawImage(*bubble, Rect(0, 0, 60, 30));
        ImagePtr img = canvas.makeImage();
        EXPECT_EQ(img->pixel(1, 15), kRed);
        EXPECT_EQ(img->pixel(2, 15), kRed);
        EXPECT_EQ(img->pixel(4, 15), kWhite);  // a plain scale would make the frame 18 wide
        EXPECT_EQ(img->pixel(30, 1), kRed);
        EXPECT_EQ(img->pixel(30, 4), kWhite);
        // The right cap takes columns 57..59, so 57 is its first red column and 55 still belongs
        // to the stretched white middle.
        EXPECT_EQ(img->pixel(57, 15), kRed);
        EXPECT_EQ(img->pixel(55, 15), kWhite);
        EXPECT_EQ(img->pixel(58, 28), kRed);
    }
    {
        // A pattern colour tiles from the origin.
        ImageContext canvas(Size{16, 2});
        // The tile is 4 pixels wide, so the colour follows x modulo 4: columns 1 and 13 both fall
        // on tile column 1, red, while 3 and 14 fall on tile columns 3 and 2, blue.
        canvas.context().setFillColor(Color::pattern(pic));
        canvas.context().fillRect(Rect(0, 0, 16, 2));
        ImagePtr img = canvas.makeImage();
        EXPECT_EQ(img->pixel(1, 0), kRed);
        EXPECT_EQ(img->pixel(3, 1), kBlue);
        EXPECT_EQ(img->pixel(13, 0), kRed);
        EXPECT_EQ(img->pixel(14, 1), kBlue);
    }
}

TEST(GraphicsDrawing, StretchedPicturesKeepTheirCapsAndShowNoSeamAtAnyScale) {
    // 9 x 9 (one point a pixel), caps of 4 on every side: red caps, a blue middle column; no
    // green anywhere, so white showing through between two pieces shows as green.
    std::vector<std::uint8_t> rgba(9 * 9 * 4);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            std::uint8_t* p = &rgba[(y * 9 + x) * 4];
            p[0] = x == 4 ? 0 : 255;
            p[1] = 0;
            p[2] = x == 4 ? 255 : 0;
            p[3] = 255;
        }
    }
    ImagePtr picture = Image::fromRGBA(9, 9, rgba.data())->withCapInsets({4, 4, 4, 4});
    // Fractional on purpose for the test: the left cap ends at 14.3 points, which falls inside a
    // pixel at each of the scales below. Whole numbers would put joints on pixel borders, where a
    // seam could not show.
    const Rect where(10.3, 6.6, 60.45, 30.3);
    for (double scale : {1.0, 2.0, 1.5, 1.37, 2.6}) {
        SCOPED_TRACE(scale);
        ImageContext canvas(Size{80, 45}, true, scale);
        canvas.context().setFillColor(Color::whiteColor());
        canvas.context().fillRect(Rect(0, 0, 80, 45));
        canvas.context().drawImage(*picture, where);
        ImagePtr img = canvas.makeImage();
        ASSERT_TRUE(img);
        // Every pixel inside the outer edge is covered whole.
        int seams = 0;
        // Starts and stops inside the outer edge, because pixels there are only partly covered and
        // may rightly show white. At scale 1 this visits rows 8..34 and columns 12..68. If two
        // pieces were antialiased separately over one pixel, covering 0.3 and 0.7 of it, 0.7 * 0.3
        // = 0.21 of the white would remain, a green of about 54, far over the limit of 2.
        for (int y = int(std::ceil(where.minY() * scale)) + 1;
             y < int(std::floor(where.maxY() * scale)) - 1; ++y)
            for (int x = int(std::ceil(where.minX() * scale)) + 1;
                 x < int(std::floor(where.maxX() * scale)) - 1; ++x)
                if (img->pixel(x, y).g > 2) ++seams;
        EXPECT_EQ(seams, 0);
        // Along a row: the caps keep their 4 points a side, the middle takes the rest.
        int red = 0, blue = 0;
        // The row through the vertical middle of the picture crosses the left cap, the blue middle
        // and the right cap. Pixels that mix two colours at a joint or an edge count as neither,
        // hence the tolerances below.
        const int row = int((where.midY()) * scale);
        for (int x = 0; x < img->pixelWidth(); ++x) {
            Rgba8 p = img->pixel(x, row);
            if (p.r > 250 && p.g < 3 && p.b < 3) ++red;
            if (p.b > 250 && p.g < 3 && p.r < 3) ++blue;
        }
        // Two caps of 4 points make 8 * scale red pixels, 16 at scale 2, and the middle gets
        // (60.45 - 8) * 2 = 104.9. Scaling the picture evenly would instead give about 54 red
        // pixels at scale 1.
        EXPECT_NEAR(red, 8 * scale, 2.5);
        EXPECT_NEAR(blue, (where.size.width - 8) * scale, 3);
    }
}

TEST(GraphicsDrawing, TextIsDrawnWhereItIsMeasured) {
    Font font("HelveticaNeue", 15);
    std::string text = "Hello there, 你好，世界 and more words to wrap";
    // The width of 120 matches the box passed to drawText below, so both calls must choose the
    // same line breaks. The height is left unlimited so that it cannot cut lines off.
    Size measured = TextMeasurer::current()->measure(text, font, Size{120, kUnlimited},
                                                     LineBreakMode::WordWrap);
    ImageContext canvas(Size{200, 120}, true, 1.0);
    GraphicsContext& gc = canvas.context();
    gc.setFillColor(Color::whiteColor());
    gc.fillRect(Rect(0, 0, 200, 120));
    gc.setFillColor(Color::black());
    Size drawn = gc.drawText(text, Rect(10, 10, 120, 100), font);
    EXPECT_EQ(drawn, measured);
    ImagePtr img = canvas.makeImage();
    Rect ink = inkBounds(*img, kWhite);
    // Stops here if nothing was drawn, since the bounds of a null rectangle would say nothing
    // about where the text is.
    ASSERT_FALSE(ink.isNull());
    EXPECT_GE(ink.minX(), 10);
    EXPECT_LE(ink.maxX(), 10 + measured.width + 1);
    EXPECT_GE(ink.minY(), 10);
    EXPECT_LE(ink.maxY(), 10 + measured.height + 1);
    // Several lines of ink: the text wrapped.
    EXPECT_GT(ink.height(), 2 * font.lineHeight());

    // Centred and right-aligned lines move right; a coloured fill colours the glyphs.
    ImageContext aligned(Size{200, 20}, true, 1.0);
    aligned.context().setFillColor(Color::whiteColor());
    aligned.context().fillRect(Rect(0, 0, 200, 20));
    aligned.context().setFillColor(Color::fromRGB8(255, 0, 0));
    aligned.context().drawText("Hi", Rect(0, 0, 200, 20), font, LineBreakMode::Clip,
                               TextAlignment::Right);
    ImagePtr right = aligned.makeImage();
    Rect rightInk = inkBounds(*right, kWhite);
    // Right alignment must push the two letters into the last 30 columns; the check after it
    // confirms that nothing was left in the first 150.
    EXPECT_GT(rightInk.minX(), 170);
    EXPECT_EQ(inkRows(*right, 0, 150, kWhite), 0);
    bool reddish = false;
    for (int y = 0; y < 20 && !reddish; ++y) {
        for (int x = 170; x < 200; ++x) {
            Rgba8 p = right->pixel(x, y);
            // Looks for a pixel that a glyph covers almost fully. Paler edge pixels fail on green,
            // as the white background does, and black glyphs would fail on red.
            if (p.r > 200 && p.g < 60) reddish = true;
        }
    }
    EXPECT_TRUE(reddish);
}

TEST(GraphicsDrawing, InvalidContextsAndCurrentStack) {
    EXPECT_FALSE(ImageContext(Size{0, 10}).isValid());
    EXPECT_FALSE(ImageContext(Size{-1, 10}).isValid());
    // Neither side is zero or negative here, so this covers the other way to fail: a bitmap of
    // 1e18 pixels at one pixel a point.
    EXPECT_FALSE(ImageContext(Size{1e9, 1e9}).isValid());
    EXPECT_FALSE(ImageContext(Size{0, 10}).makeImage());
    ImageContext odd(Size{10.25, 3}, false, 2.0);
    // 10.25 points at 2x is 20.5 pixels, and the partly used column must still get a whole pixel.
    EXPECT_EQ(odd.pixelWidth(), 21);

    // Expects an empty stack on entry, so a test that runs earlier in the same process must not
    // leave a context pushed. This one pops its own before it ends.
    EXPECT_EQ(GraphicsContext::current(), nullptr);
    ImageContext canvas(Size{4, 4});
    GraphicsContext::pushCurrent(&canvas.context());
    // Compares addresses: current() must return the very context that was pushed, not a copy. The
    // canvas is declared before the push and outlives the pops, so the pointer stays valid while
    // it is on the stack.
    EXPECT_EQ(GraphicsContext::current(), &canvas.context());
    GraphicsContext::popCurrent();
    GraphicsContext::popCurrent();  // extra pops are harmless
    EXPECT_EQ(GraphicsContext::current(), nullptr);
}

// A text drawn into exactly the size it measures lays out as measured, at every screen scale:
// the same lines, no glyph pushed onto a line outside the box. Drawn into the measured box, it
// gives the same pixels as drawn with the room it was measured in.
TEST(GraphicsDrawing, TextDrawnIntoItsMeasuredSizeKeepsEveryGlyph) {
    struct Case {
        const char* text;
        double width;  // the width it is measured within
        LineBreakMode mode;
    };
    // Mixes digits, Chinese text, Latin words and closing punctuation, which may break and round
    // differently. The forty digits contain no space, so only breaking between characters can wrap
    // them.
    const Case cases[] = {
        {"消息 1797240129", 180, LineBreakMode::CharWrap},
        {"1797240129", 180, LineBreakMode::CharWrap},
        {"0123456789012345678901234567890123456789", 180, LineBreakMode::CharWrap},
        {"你好，我们明天下午三点在会议室见面。", 180, LineBreakMode::CharWrap},
        {"会议 3 点开始, room 12B。", 180, LineBreakMode::CharWrap},
        {"Hello there, 你好，世界 and more words to wrap。", 120, LineBreakMode::WordWrap},
        {"好的。", kUnlimited, LineBreakMode::Clip},
    };
    const Font fonts[] = {Font::systemFont(16), Font::systemFont(15), Font("HelveticaNeue", 13)};
    for (const Font& font : fonts) {
        for (const Case& c : cases) {
            Size measured = TextMeasurer::current()->measure(c.text, font,
                                                             Size{c.width, kUnlimited}, c.mode);
            // A zero width would make the canvas below invalid, so the test stops here with the
            // text named.
            ASSERT_GT(measured.width, 0) << c.text;
            for (double scale : {1.0, 2.0, 3.0}) {
                std::string where = std::string(c.text) + " at " + font.name() + " " +
                                    std::to_string(font.pointSize()) + " scale " +
                                    std::to_string(scale);
                // The canvas has the measured size whatever box is passed, and only the layout box
                // varies. Both images therefore have the same pixel dimensions and can be compared
                // one to one. The size that drawText reports goes out through drawn.
                auto drawInto = [&](Size box, Size* drawn) {
                    ImageContext canvas(measured, true, scale);
                    GraphicsContext& gc = canvas.context();
                    gc.setFillColor(Color::whiteColor());
                    gc.fillRect(Rect(Point{0, 0}, measured));
                    gc.setFillColor(Color::black());
                    *drawn = gc.drawText(c.text, Rect(Point{0, 0}, box), font, c.mode,
                                         TextAlignment::Left);
                    return canvas.makeImage();
                };
                Size exactDrawn, roomyDrawn;
                // The demanding case: the box has no spare width, so a rounding difference between
                // measuring and drawing could push the last glyph onto another line. The roomy
                // drawing shows what the same text looks like without that pressure.
                ImagePtr exact = drawInto(measured, &exactDrawn);
                ImagePtr roomy = drawInto(Size{c.width, kUnlimited}, &roomyDrawn);
                ASSERT_TRUE(exact && roomy) << where;
                EXPECT_EQ(exactDrawn, measured) << where;
                EXPECT_EQ(roomyDrawn, measured) << where;
                int differing = 0;
                for (int y = 0; y < exact->pixelHeight(); ++y)
                    for (int x = 0; x < exact->pixelWidth(); ++x)
                        if (!(exact->pixel(x, y) == roomy->pixel(x, y))) ++differing;
                EXPECT_EQ(differing, 0) << where;
                // The last line carries ink: nothing wrapped below the box.
                double lh = TextMeasurer::current()->lineHeight(font);
                // Rounds to the nearest whole number, so a height slightly off a multiple of the
                // line height still gives the right count. The minimum of 1 keeps lastTop from
                // going negative.
                int lines = static_cast<int>(std::lround(measured.height / lh));
                if (lines < 1) lines = 1;
                // The first pixel row checked for the last line. With a line height of 18, three
                // lines and scale 2, it is floor(2 * 18 * 2) + 1 = 73; the + 1 skips a row that
                // the line above may share when the boundary is fractional.
                int lastTop = static_cast<int>(std::floor((lines - 1) * lh * scale)) + 1;
                bool ink = false;
                for (int y = lastTop; y < exact->pixelHeight() && !ink; ++y)
                    for (int x = 0; x < exact->pixelWidth() && !ink; ++x)
                        ink = !(exact->pixel(x, y) == kWhite);
                EXPECT_TRUE(ink) << where;
            }
        }
    }
}
