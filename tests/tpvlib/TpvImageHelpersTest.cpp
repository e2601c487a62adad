// The framework's photo and thumbnail helpers: device-class photo limits, upright reduction for
// every orientation (checked by pixels), the three thumbnail cuts and the photo effects.

#include <cstdint>
#include <string>
#include <vector>

#include "TpvTestEnvironment.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageOps.h"

using platform::Value;
using platform::graphics::Image;
using platform::graphics::ImageOps;
using platform::graphics::ImageOrientation;
using platform::graphics::ImagePtr;
using platform::graphics::Rgba8;
using platform::graphics::Size;
using tpvlib::TpvCommonUtils;

namespace {

// Packs an opaque pixel with alpha in the top byte, then red, green and blue: argb(220, 20, 20) is
// 0xffdc1414. Image::create is given its pixels in this order.
constexpr std::uint32_t argb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0xff000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
}

// Any two of these colours differ by at least 170 in some channel, far beyond the tolerances of 2
// and 3 used below, so a swapped quadrant cannot pass as the right one.
const Rgba8 kRed{220, 20, 20, 255}, kGreen{20, 200, 40, 255}, kBlue{30, 40, 210, 255},
    kWhite{245, 245, 245, 255};

// A scene in four quadrants: red top-left, green top-right, blue bottom-left, white
// bottom-right; whichever way it is turned, the quadrants tell.
ImagePtr quadrants(int w, int h) {
    // The width is widened before the multiplication, so the product is not computed in int. The
    // index below does the same.
    std::vector<std::uint32_t> px(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // With an odd side the integer halves give the extra row or column to the bottom or
            // right quadrants.
            const Rgba8& c = y < h / 2 ? (x < w / 2 ? kRed : kGreen) : (x < w / 2 ? kBlue : kWhite);
            px[std::size_t(y) * w + x] = argb(c.r, c.g, c.b);
        }
    return Image::create(w, h, std::move(px), 1.0, ImageOrientation::Up, true);
}

// Every pixel names its own place, so a cut can be checked pixel for pixel.
ImagePtr coordinates(int w, int h, double scale = 1.0, ImageOrientation o = ImageOrientation::Up) {
    std::vector<std::uint32_t> px(std::size_t(w) * h);
    // Red holds x and green holds y, each modulo 256, and blue holds the two overflows: x / 256 in
    // the high half, y / 256 in the low half. Pixel (300, 10) becomes (44, 10, 16). The values
    // stay unique while both sides are at most 4096.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[std::size_t(y) * w + x] =
                argb(x % 256, y % 256, std::uint8_t((x / 256) * 16 + y / 256));
    return Image::create(w, h, std::move(px), scale, o, true);
}

// The stored bitmap that, shown with orientation o, is the upright scene. The turn that undoes o
// is found on a small picture of the scene's shape whose pixels all differ (a turn does the same
// to a picture of any size), then made once of the scene itself.
ImagePtr storedAs(const ImagePtr& scene, ImageOrientation o) {
    const int w = scene->pixelWidth(), h = scene->pixelHeight();
    // The longer side gets 4 pixels and the other 3, so a quarter turn shows in the width; a
    // square scene gets a 3 x 3 probe.
    const ImagePtr probe = coordinates(w > h ? 4 : 3, h > w ? 4 : 3);
    // Tries all eight orientation values as the undoing turn. Since the probe's pixels all differ,
    // a turn that is wrong leaves at least one pixel out of place and is rejected.
    for (int c = 0; c < 8; ++c) {
        ImagePtr candidate = ImageOps::upright(*probe->withOrientation(ImageOrientation(c)));
        ImagePtr shown = ImageOps::upright(*candidate->withOrientation(o));
        // A candidate shown with its sides swapped is already wrong, and skipping it keeps the
        // loop below from reading outside a 3 x 4 picture with 4 x 3 coordinates.
        if (shown->pixelWidth() != probe->pixelWidth()) continue;
        bool same = true;
        for (int y = 0; y < probe->pixelHeight() && same; ++y)
            for (int x = 0; x < probe->pixelWidth() && same; ++x)
                same = shown->pixel(x, y) == probe->pixel(x, y);
        // The turn is baked into the scene's pixels first and the tag o is put on afterwards.
        // Turning the result upright by that tag gives the scene back, which is what the probe has
        // just shown.
        if (same)
            return ImageOps::upright(*scene->withOrientation(ImageOrientation(c)))->withOrientation(o);
    }
    return nullptr;
}

// Alpha is compared as well, so a spot the drawing never reached fails even if its colour happens
// to be close. The label tells which sample of which case went wrong.
void expectNear(Rgba8 actual, Rgba8 expected, int tolerance, const std::string& where) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << where;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << where;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << where;
    EXPECT_NEAR(actual.a, expected.a, tolerance) << where;
}

void expectQuadrants(const Image& image, const std::string& where) {
    // Samples the middle of each quadrant, well away from the borders where scaling blends
    // colours. A 600 x 450 image is read at columns 150 and 450 and rows 112 and 337.
    int w = image.pixelWidth(), h = image.pixelHeight();
    expectNear(image.pixel(w / 4, h / 4), kRed, 3, where + " top left");
    expectNear(image.pixel(3 * w / 4, h / 4), kGreen, 3, where + " top right");
    expectNear(image.pixel(w / 4, 3 * h / 4), kBlue, 3, where + " bottom left");
    expectNear(image.pixel(3 * w / 4, 3 * h / 4), kWhite, 3, where + " bottom right");
}

class TpvImageHelpersTest : public TpvTest {
  protected:
    // The helpers take their limit from the current device, so this has to run before the call
    // being tested; a test may call it again to switch models halfway.
    void useModel(const char* name) { useDevice(Value::dictionary({{"modelName", name}})); }
};

TEST_F(TpvImageHelpersTest, PhotoLimitsFollowTheDeviceClass) {
    // The source is 0 for the library and 1 for the camera, w and h are the stored pixels, and
    // target is the size expected after the call. The rows sit on both sides of a limit: on the
    // 3GS 640 x 480 is left alone and 641 x 480 is not. The target is the limit itself, not a size
    // fitted to the photo, so a square 700 x 700 gets the landscape 680 x 510.
    struct Case {
        const char* model;
        int source;
        int w, h;
        ImageOrientation o;
        bool redraw;
        Size target;
    } cases[] = {
        {"iPhone 4S", 0, 2592, 1936, ImageOrientation::Up, true, {680, 510}},
        // Stored landscape, shown portrait: the limit takes the shown shape.
        {"iPhone 4S", 0, 2592, 1936, ImageOrientation::Right, true, {510, 680}},
        {"iPhone 5C", 1, 640, 480, ImageOrientation::Up, true, {640, 480}},
        {"iPod touch 4G", 1, 480, 640, ImageOrientation::Up, true, {480, 640}},
        {"iPhone 4", 0, 640, 480, ImageOrientation::Up, false, {640, 480}},
        {"iPhone 3GS", 1, 640, 480, ImageOrientation::Up, false, {640, 480}},
        {"iPhone 3GS", 0, 641, 480, ImageOrientation::Up, true, {640, 480}},
        {"iPhone 3G", 1, 640, 480, ImageOrientation::Up, true, {600, 450}},
        {"iPhone 1G", 0, 450, 600, ImageOrientation::Up, false, {450, 600}},
        {"iPhone 1G", 0, 451, 600, ImageOrientation::Up, true, {450, 600}},
        {"iPhone 5S", 0, 510, 680, ImageOrientation::Up, false, {510, 680}},
        {"iPhone 5S", 0, 700, 700, ImageOrientation::Up, true, {680, 510}},
        // Models without a limit redraw every photo at its own size.
        {"iPad 2 (WiFi)", 0, 120, 90, ImageOrientation::Up, true, {120, 90}},
        {"iPhone Simulator", 0, 4000, 3000, ImageOrientation::Up, true, {4000, 3000}},
    };
    for (const Case& c : cases) {
        useModel(c.model);
        // Only size and orientation matter here, so a single colour will do.
        ImagePtr photo =
            Image::filled(platform::graphics::Color(1, 0, 0, 1), c.w, c.h)->withOrientation(c.o);
        // The target starts as the photo's own shown size and is handed over to be overwritten. In
        // the rows without a redraw the expected target equals this start value, which proves it
        // was left alone.
        Size target = photo->size();
        std::string where = std::string(c.model) + " " + std::to_string(c.w) + "x" +
                            std::to_string(c.h) + " o" + std::to_string(int(c.o));
        // This call fills the target, so it must come before the comparison of the target.
        EXPECT_EQ(TpvCommonUtils::needBeScaledSize(photo, target, c.source), c.redraw) << where;
        EXPECT_EQ(target, c.target) << where;
    }
    // No image: NO where a limit applies; a model without one answers YES for every photo.
    useModel("iPhone 4S");
    // A size that no limit in the table produces, so any write to it would show.
    Size untouched{5, 5};
    EXPECT_FALSE(TpvCommonUtils::needBeScaledSize(nullptr, untouched, 0));
    EXPECT_EQ(untouched, (Size{5, 5}));
    useModel("iPad 2 (WiFi)");
    EXPECT_TRUE(TpvCommonUtils::needBeScaledSize(nullptr, untouched, 0));
    EXPECT_EQ(untouched, (Size{5, 5}));
    // The iPad model is still set: although the size check answers YES for a missing photo, both
    // scaling calls give null instead of drawing an empty canvas.
    EXPECT_EQ(TpvCommonUtils::scaleAndRotateImage(nullptr, 0), nullptr);
    EXPECT_EQ(TpvCommonUtils::scaleImage(nullptr, 0), nullptr);
}

TEST_F(TpvImageHelpersTest, ReducedPhotosComeOutUprightInEveryOrientation) {
    useModel("iPhone 3G");  // 600 x 450
    // Both scenes are exactly twice the 600 x 450 limit or its upright form, so the reduction
    // keeps the proportions and the quadrants stay at the halves.
    ImagePtr landscape = quadrants(1200, 900);
    ImagePtr portrait = quadrants(900, 1200);
    for (int o = 0; o < 8; ++o) {
        for (const ImagePtr& scene : {landscape, portrait}) {
            // The scene is the picture as a viewer sees it; the stored bitmap may lie on its side
            // or be mirrored, with the orientation tag making up for it.
            ImagePtr stored = storedAs(scene, ImageOrientation(o));
            ASSERT_TRUE(stored) << o;
            ImagePtr out = TpvCommonUtils::scaleAndRotateImage(stored, 0);
            ASSERT_TRUE(out) << o;
            std::string where = "orientation " + std::to_string(o) + " " +
                                std::to_string(scene->pixelWidth()) + "x" +
                                std::to_string(scene->pixelHeight());
            // The expected size follows the upright scene and not the stored bitmap, whose sides
            // are swapped for the quarter turns.
            bool wide = scene->pixelWidth() > scene->pixelHeight();
            EXPECT_EQ(out->pixelWidth(), wide ? 600 : 450) << where;
            EXPECT_EQ(out->pixelHeight(), wide ? 450 : 600) << where;
            EXPECT_EQ(out->orientation(), ImageOrientation::Up) << where;
            EXPECT_EQ(out->scale(), 1.0) << where;
            // Size and tag alone would also fit an upside-down or mirrored picture; only the
            // colours tell them apart.
            expectQuadrants(*out, where);
        }
    }
}

TEST_F(TpvImageHelpersTest, FullSizePhotosShrinkToTheDeviceLimit) {
    useModel("iPhone 4S");
    ImagePtr library = Image::filled(platform::graphics::Color(0, 1, 0, 1), 2592, 1936);
    ImagePtr out = TpvCommonUtils::scaleAndRotateImage(library, 0);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), (Size{680, 510}));
    // The same photo is now tagged as turned, without touching its pixels, so the limit has to be
    // taken the other way round.
    ImagePtr held = library->withOrientation(ImageOrientation::Right);
    out = TpvCommonUtils::scaleAndRotateImage(held, 0);
    ASSERT_TRUE(out);
    // Keeping the exact proportions, 680 rows would need only about 507.9 columns (1936 * 680 /
    // 2592). The canvas is a full 510 wide, which is why the last column is sampled below.
    EXPECT_EQ(out->pixelWidth(), 510);
    EXPECT_EQ(out->pixelHeight(), 680);
    EXPECT_EQ(out->orientation(), ImageOrientation::Up);
    // The drawing covers the whole canvas: no transparent edge is left.
    expectNear(out->pixel(509, 679), {0, 255, 0, 255}, 1, "corner");
    expectNear(out->pixel(0, 0), {0, 255, 0, 255}, 1, "origin");
}

TEST_F(TpvImageHelpersTest, CameraVGAIsRedrawnOnlyWhereTheModelSaysSo) {
    // Shown, this is a 640 x 480 landscape; stored, it is 480 x 640 with the Right tag.
    ImagePtr shot = storedAs(quadrants(640, 480), ImageOrientation::Right);
    useModel("iPhone 4S");
    ImagePtr out = TpvCommonUtils::scaleAndRotateImage(shot, TpvCommonUtils::kSourceCamera);
    ASSERT_TRUE(out);
    // Compares the pointers: a new image was made, although the shown size is already the 640 x
    // 480 limit. The redraw only turns the pixels upright.
    EXPECT_NE(out, shot);
    EXPECT_EQ(out->orientation(), ImageOrientation::Up);
    EXPECT_EQ(out->pixelWidth(), 640);
    expectQuadrants(*out, "4S camera");

    useModel("iPhone 3GS");
    // Here the shot fits the limit and the very same object comes back, still carrying its Right
    // tag. A caller of scaleAndRotateImage therefore cannot count on Up in every case.
    EXPECT_EQ(TpvCommonUtils::scaleAndRotateImage(shot, TpvCommonUtils::kSourceCamera), shot);
    EXPECT_EQ(TpvCommonUtils::scaleImage(shot, TpvCommonUtils::kSourceCamera), shot);
    // The null case again, this time with a model that has a limit.
    EXPECT_EQ(TpvCommonUtils::scaleAndRotateImage(nullptr, 0), nullptr);
}

TEST_F(TpvImageHelpersTest, ScalingWithoutTurningKeepsTheOrientation) {
    useModel("iPhone 3G");
    // The bitmap lies on its side, 900 x 1200, and its Left tag makes it show as 1200 x 900.
    ImagePtr stored = storedAs(quadrants(1200, 900), ImageOrientation::Left);
    ImagePtr out = TpvCommonUtils::scaleImage(stored, 0);
    ASSERT_TRUE(out);
    // The tag has to survive, because the pixels were scaled but not turned; the size checked next
    // is that of the shown landscape.
    EXPECT_EQ(out->orientation(), ImageOrientation::Left);
    EXPECT_EQ(out->size(), (Size{600, 450}));
    // The quadrants are only in their places once the tag has been applied, so the result is
    // turned upright before they are checked.
    expectQuadrants(*ImageOps::upright(*out), "shown");
}

TEST_F(TpvImageHelpersTest, MiddleAndCentreCutsTakeTheirRectangleFromTheBitmap) {
    // The two cut helpers take their arguments differently, so each row wraps its call in a lambda
    // without captures, which converts to a plain function pointer. The last four numbers are the
    // rectangle expected in the source bitmap. The requested sizes act as proportions only: 200 x
    // 100 asks for 2:1, and in 400 x 300 the largest such band is 400 x 200, starting at row 50.
    struct Case {
        const char* name;
        int w, h;
        ImagePtr (*cut)(const ImagePtr&);
        int x, y, cw, ch;
    } cases[] = {
        {"centre of wide", 400, 300,
         [](const ImagePtr& i) {
             return TpvCommonUtils::cutCenterPartImage(i, {100, 100});
         },
         50, 0, 300, 300},
        {"centre of tall", 300, 400,
         [](const ImagePtr& i) {
             return TpvCommonUtils::cutCenterPartImage(i, {100, 100});
         },
         0, 50, 300, 300},
        {"centre 16:9 of 4:3", 400, 300,
         [](const ImagePtr& i) {
             return TpvCommonUtils::cutCenterPartImage(i, {160, 90});
         },
         0, 38, 400, 225},
        {"middle wide band", 400, 300,
         [](const ImagePtr& i) { return TpvCommonUtils::cutMiddlePartImage(i, 200, 100); }, 0, 50,
         400, 200},
        {"middle tall band", 400, 300,
         [](const ImagePtr& i) { return TpvCommonUtils::cutMiddlePartImage(i, 100, 150); }, 100, 0,
         200, 300},
    };
    for (const Case& c : cases) {
        ImagePtr src = coordinates(c.w, c.h);
        ImagePtr part = c.cut(src);
        ASSERT_TRUE(part) << c.name;
        // 16:9 of 300 rows is 225 rows from 37.5: widened to whole pixels, 37 to 263.
        int ch = c.ch, y0 = c.y;
        // Replaces the 38 and 225 of that table row. The row is found by its name, so renaming it
        // means changing the name here too.
        if (std::string(c.name) == "centre 16:9 of 4:3") y0 = 37, ch = 226;
        EXPECT_EQ(part->pixelWidth(), c.cw) << c.name;
        EXPECT_EQ(part->pixelHeight(), ch) << c.name;
        // The four corners pin the rectangle down and one inner point checks what lies between. As
        // every source pixel is unique, a shift by a single row or column fails.
        for (auto [px, py] :
             {std::pair{0, 0}, {c.cw - 1, 0}, {0, ch - 1}, {c.cw - 1, ch - 1}, {c.cw / 2, ch / 3}})
            EXPECT_EQ(part->pixel(px, py), src->pixel(c.x + px, y0 + py)) << c.name;
    }
}

TEST_F(TpvImageHelpersTest, CutsIgnoreOrientationAndScale) {
    // Tagged Right this picture shows as portrait, and its scale of 2 halves its size in points;
    // neither may influence the cut.
    ImagePtr src = coordinates(400, 300, 2.0, ImageOrientation::Right);
    ImagePtr part = TpvCommonUtils::cutCenterPartImage(src, {100, 100});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->orientation(), ImageOrientation::Up);
    EXPECT_EQ(part->scale(), 1.0);
    EXPECT_EQ(part->pixelWidth(), 300);
    // The offset is (400 - 300) / 2 = 50 columns of the stored bitmap. Going by the shown portrait
    // shape would move the offset to the rows.
    EXPECT_EQ(part->pixel(0, 0), src->pixel(50, 0));

    EXPECT_EQ(TpvCommonUtils::cutCenterPartImage(nullptr, {1, 1}), nullptr);
    // A side of zero leaves no proportion to cut to, so the answer is null, the same as for a
    // missing image.
    EXPECT_EQ(TpvCommonUtils::cutCenterPartImage(src, {0, 10}), nullptr);
    EXPECT_EQ(TpvCommonUtils::cutMiddlePartImage(src, 0, 10), nullptr);
    EXPECT_EQ(TpvCommonUtils::cutMiddlePartImage(nullptr, 10, 10), nullptr);
}

TEST_F(TpvImageHelpersTest, TopLeftCutScalesTheShorterSideThenKeepsTheSquare) {
    // Left half red, right half green.
    std::vector<std::uint32_t> px(400 * 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            px[y * 400 + x] =
                x < 200 ? argb(kRed.r, kRed.g, kRed.b) : argb(kGreen.r, kGreen.g, kGreen.b);
    ImagePtr src = Image::create(400, 300, std::move(px), 1.0, ImageOrientation::Up, true);
    // The sizes given to cutPartImage are points, while pixel() counts bitmap pixels, so each
    // position below is multiplied by the screen scale: at scale 2, 60 points is pixel 120.
    const double s = platform::Device::screenScale();

    // 300 rows become 100: 133 x 100 drawn, of which the top-left 100 x 100 is kept, so the
    // colours change at 66.7 points.
    ImagePtr cut = TpvCommonUtils::cutPartImage(src, 100, 100);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), (Size{100, 100}));
    EXPECT_EQ(cut->scale(), s);
    // At 60 points red also rules out the squeezed form, which would already be green from 50
    // points on.
    expectNear(cut->pixel(int(60 * s), int(50 * s)), kRed, 2, "left of the change");
    expectNear(cut->pixel(int(75 * s), int(50 * s)), kGreen, 2, "right of the change");

    // Square: the whole picture squeezed into the square, the change at 50 points.
    ImagePtr square = TpvCommonUtils::cutPartImage(src, 100, 100, true);
    ASSERT_TRUE(square);
    EXPECT_EQ(square->size(), (Size{100, 100}));
    // The samples lie 5 points on either side of the change. In the cut without squeezing, 55
    // points would still be red.
    expectNear(square->pixel(int(45 * s), int(50 * s)), kRed, 2, "square left");
    expectNear(square->pixel(int(55 * s), int(50 * s)), kGreen, 2, "square right");

    // Portrait images take the requested height as the side.
    ImagePtr tall = TpvCommonUtils::cutPartImage(coordinates(300, 400), 50, 80);
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->size(), (Size{80, 80}));
}

TEST_F(TpvImageHelpersTest, SmallImagesComeBackUnchanged) {
    ImagePtr small = coordinates(200, 100);
    // The image is returned as the same object, not enlarged. In both calls the width would fit
    // and only the height is more than the 100 rows there are, in the second by a single row.
    EXPECT_EQ(TpvCommonUtils::cutPartImage(small, 150, 150), small);
    EXPECT_EQ(TpvCommonUtils::cutPartImage(small, 50, 101), small);
    // The longer side is exactly 200, so nothing needs shrinking and the image itself comes back.
    // With the last argument true a different image is made even so.
    EXPECT_EQ(TpvCommonUtils::resizeImage(small, 200.0, false), small);
    EXPECT_NE(TpvCommonUtils::resizeImage(small, 200.0, true), small);
    EXPECT_EQ(TpvCommonUtils::cutPartImage(nullptr, 10, 10), nullptr);
    // An invalid size is not treated as a small image: the result is null and not the original.
    EXPECT_EQ(TpvCommonUtils::cutPartImage(small, 0, 10), nullptr);
}

TEST_F(TpvImageHelpersTest, OrientationTypeUsesTheShownShape) {
    // The answers are 0 for no image, 1 for landscape, 2 for portrait and 3 for square.
    EXPECT_EQ(TpvCommonUtils::imageOrientationType(nullptr), 0);
    EXPECT_EQ(TpvCommonUtils::imageOrientationType(coordinates(4, 3)), 1);
    EXPECT_EQ(TpvCommonUtils::imageOrientationType(coordinates(3, 4)), 2);
    EXPECT_EQ(TpvCommonUtils::imageOrientationType(coordinates(3, 3)), 3);
    // Stored 4 x 3, but LeftMirrored includes a quarter turn, so it is shown 3 x 4 and counts as
    // portrait.
    EXPECT_EQ(TpvCommonUtils::imageOrientationType(
                  coordinates(4, 3, 1.0, ImageOrientation::LeftMirrored)),
              2);
}

TEST_F(TpvImageHelpersTest, EffectsFollowTheirFormulas) {
    // A mixed colour, both ends of the range and a strong green. White drives the sepia sums for
    // red and green over 255, so the cap is exercised too.
    const Rgba8 samples[] = {
        {200, 100, 50, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, {12, 240, 99, 255}};
    std::vector<std::uint8_t> rgba;
    for (const Rgba8& p : samples) rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
    ImagePtr src = Image::fromRGBA(4, 1, rgba.data());

    ImagePtr gray = TpvCommonUtils::effectedImageWithType(TpvCommonUtils::kEffectGrayscale, src);
    ImagePtr sepia = TpvCommonUtils::effectedImageWithType(TpvCommonUtils::kEffectSepia, src);
    ASSERT_TRUE(gray && sepia);
    for (int x = 0; x < 4; ++x) {
        const Rgba8& p = samples[x];
        double y = 0.299 * p.r + 0.587 * p.g + 0.114 * p.b;
        // The tolerance of 1 accepts both rounding and cutting off: the first sample gives 59.8 +
        // 58.7 + 5.7 = 124.2.
        EXPECT_NEAR(gray->pixel(x, 0).r, y, 1.0) << x;
        EXPECT_EQ(gray->pixel(x, 0).r, gray->pixel(x, 0).g);
        EXPECT_EQ(gray->pixel(x, 0).g, gray->pixel(x, 0).b);
        // White gives 1.351 * 255, about 344.5, for red; without the cap the expected value could
        // not fit in a byte.
        auto cap = [](double v) { return v > 255 ? 255.0 : v; };
        EXPECT_NEAR(sepia->pixel(x, 0).r, cap(0.393 * p.r + 0.769 * p.g + 0.189 * p.b), 1.0);
        EXPECT_NEAR(sepia->pixel(x, 0).g, cap(0.349 * p.r + 0.686 * p.g + 0.168 * p.b), 1.0);
        EXPECT_NEAR(sepia->pixel(x, 0).b, cap(0.272 * p.r + 0.534 * p.g + 0.131 * p.b), 1.0);
        EXPECT_EQ(sepia->pixel(x, 0).a, 255);
    }
    // Types without an effect hand back the same object instead of a copy.
    EXPECT_EQ(TpvCommonUtils::effectedImageWithType(0, src), src);
    EXPECT_EQ(TpvCommonUtils::effectedImageWithFilterType(3, src), src);
    EXPECT_EQ(TpvCommonUtils::effectedImageWithType(1, nullptr), nullptr);
}

TEST_F(TpvImageHelpersTest, ClassicSepiaChangesOnlyTheThreeBytesAtTheOffset) {
    // The 9 and the 7 stand guard on either side of the first pixel; the three 255s are a white
    // pixel for the second call.
    std::uint8_t buffer[] = {9, 200, 100, 50, 7, 255, 255, 255};
    // The arguments after the buffer are its length and the offset of the red byte. The change is
    // made in place, so the calls below work on what this one left.
    TpvCommonUtils::filterClassic(buffer, sizeof buffer, 1);
    EXPECT_EQ(buffer[0], 9);
    EXPECT_EQ(buffer[1], 164);  // 78.6 + 76.9 + 9.45, cut to a whole number
    // 69.8 + 68.6 + 8.4 = 146.8, cut to 146. Rounding would give 147 and fail, as there is no
    // tolerance here.
    EXPECT_EQ(buffer[2], int(0.349 * 200 + 0.686 * 100 + 0.168 * 50));
    EXPECT_EQ(buffer[3], int(0.272 * 200 + 0.534 * 100 + 0.131 * 50));
    EXPECT_EQ(buffer[4], 7);
    // White saturates red and green and leaves blue at 0.937 of full.
    TpvCommonUtils::filterClassic(buffer, sizeof buffer, 5);
    EXPECT_EQ(buffer[5], 255);
    EXPECT_EQ(buffer[6], 255);
    EXPECT_EQ(buffer[7], int(0.937 * 255));
    // Past the end: nothing is touched.
    TpvCommonUtils::filterClassic(buffer, sizeof buffer, 6);
    // A pixel at offset 6 would need bytes 6 to 8 of a buffer that ends at 7, so 5 is the last
    // offset that works. The values left by the previous call must still be there.
    EXPECT_EQ(buffer[6], 255);
    EXPECT_EQ(buffer[7], int(0.937 * 255));
}

}  // namespace
