// The picture compressor: the 640-unit width cap, one encoding at quality 0.75 when that is
// small enough, and passes that shrink the sides by sqrt(limit / size) until the JPEG fits.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Vocen/VocenMImageUtil.h"
#include "platform/graphics/ImageIO.h"

using namespace vocen;
using platform::graphics::Image;
using platform::graphics::ImageIO;
using platform::graphics::ImagePtr;

namespace {

// Noise compresses badly, so real JPEG sizes stay large enough to force several passes.
ImagePtr noise(int width, int height, double scale = 1.0) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        state = state * 1103515245u + 12345u;
        rgba[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(state >> 16);
    }
    return Image::fromRGBA(width, height, rgba.data(), scale);
}

struct Pass {
    int width;
    int height;
    double quality;
    std::size_t bytes;
};

// Wraps the real encoder and writes down every pass.
VocenMImageUtil::JPEGEncoder recording(std::vector<Pass>& passes) {
    return [&passes](const Image& image, double quality) {
        auto data = ImageIO::encodeJPEG(image, quality);
        passes.push_back(
            {image.pixelWidth(), image.pixelHeight(), quality, data ? data->size() : 0});
        return data;
    };
}

// Answers with the given sizes in turn, so a pass's scaling can be pinned exactly.
VocenMImageUtil::JPEGEncoder sized(std::vector<std::size_t> sizes, std::vector<Pass>& passes) {
    return [sizes, &passes](const Image& image, double quality) {
        const std::size_t n = sizes[std::min(passes.size(), sizes.size() - 1)];
        passes.push_back({image.pixelWidth(), image.pixelHeight(), quality, n});
        return std::optional<platform::Bytes>(platform::Bytes(n, 0xab));
    };
}

}  // namespace

TEST(VocenImageUtil, PictureWithinTheLimitIsEncodedOnceAtItsOwnSize) {
    std::vector<Pass> passes;
    auto data =
        VocenMImageUtil::ConpressImageToJPEGData(noise(640, 100), 10'000'000, recording(passes));
    ASSERT_TRUE(data);
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].width, 640);
    EXPECT_EQ(passes[0].height, 100);
    EXPECT_DOUBLE_EQ(passes[0].quality, 0.75);
    EXPECT_EQ(data->size(), passes[0].bytes);

    auto decoded = ImageIO::decode(*data);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), 640);
    EXPECT_EQ(decoded->pixelHeight(), 100);
}

TEST(VocenImageUtil, WidePictureIsFirstScaledTo640Units) {
    struct Case {
        int width, height;
        double scale;
        int expectWidth, expectHeight;
    };
    for (Case c : {Case{1280, 960, 1.0, 640, 480}, Case{1600, 1200, 1.0, 640, 480},
                   // 1280 pixels at scale 2 are 640 units: drawn at 640 x 480, not scaled down.
                   Case{1280, 960, 2.0, 640, 480}}) {
        std::vector<Pass> passes;
        auto data = VocenMImageUtil::ConpressImageToJPEGData(noise(c.width, c.height, c.scale), -1,
                                                             recording(passes));
        ASSERT_TRUE(data);
        ASSERT_EQ(passes.size(), 1u) << "a negative limit takes the first encoding";
        EXPECT_EQ(passes[0].width, c.expectWidth) << c.width << "@" << c.scale;
        EXPECT_EQ(passes[0].height, c.expectHeight) << c.width << "@" << c.scale;
    }
}

TEST(VocenImageUtil, SecondPassScalesByTheSquareRootOfLimitOverSize) {
    std::vector<Pass> passes;
    auto data = VocenMImageUtil::ConpressImageToJPEGData(noise(1280, 960), 4000,
                                                         sized({16000, 3000}, passes));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->size(), 3000u);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].width, 640);
    EXPECT_EQ(passes[0].height, 480);
    EXPECT_EQ(passes[1].width, 320);
    EXPECT_EQ(passes[1].height, 240);
    EXPECT_DOUBLE_EQ(passes[1].quality, 0.75);
}

TEST(VocenImageUtil, RealPassesShrinkThePreviousResultUntilTheJPEGFits) {
    for (std::int32_t limit : {50000, 4000}) {
        std::vector<Pass> passes;
        auto data =
            VocenMImageUtil::ConpressImageToJPEGData(noise(1280, 960), limit, recording(passes));
        ASSERT_TRUE(data) << limit;
        EXPECT_LE(data->size(), static_cast<std::size_t>(limit));
        ASSERT_GE(passes.size(), 2u) << limit;
        EXPECT_EQ(passes[0].width, 640);
        for (std::size_t i = 1; i < passes.size(); ++i) {
            const float factor =
                std::sqrt(static_cast<float>(limit) / static_cast<float>(passes[i - 1].bytes));
            EXPECT_EQ(passes[i].width, static_cast<int>(passes[i - 1].width * factor))
                << limit << " pass " << i;
            EXPECT_EQ(passes[i].height, static_cast<int>(passes[i - 1].height * factor))
                << limit << " pass " << i;
            EXPECT_DOUBLE_EQ(passes[i].quality, 0.75);
        }
        EXPECT_EQ(passes.back().bytes, data->size());
        auto decoded = ImageIO::decode(*data);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->pixelWidth(), passes.back().width);
    }
}

TEST(VocenImageUtil, NothingComesOutOfNoPictureOrAZeroLimit) {
    std::vector<Pass> passes;
    EXPECT_FALSE(VocenMImageUtil::ConpressImageToJPEGData(nullptr, 4000, recording(passes)));
    EXPECT_TRUE(passes.empty());
    EXPECT_FALSE(VocenMImageUtil::ConpressImageToJPEGData(noise(64, 64), 0, recording(passes)));
    EXPECT_EQ(passes.size(), 1u) << "the zero factor leaves no picture to encode";
}

TEST(VocenImageUtil, ScalingCutsSidesToWholeUnits) {
    struct Case {
        float factor;
        int width, height;
    };
    for (Case c : {Case{0.333f, 33, 16}, Case{1.0f, 100, 50}, Case{2.0f, 200, 100},
                   Case{0.01f, 1, 0}, Case{0.0f, 0, 0}, Case{-1.0f, 0, 0}}) {
        auto image = VocenMImageUtil::scaleImage(noise(100, 50), c.factor);
        if (c.width == 0 || c.height == 0) {
            EXPECT_EQ(image, nullptr) << c.factor;
            continue;
        }
        ASSERT_TRUE(image) << c.factor;
        EXPECT_EQ(image->pixelWidth(), c.width) << c.factor;
        EXPECT_EQ(image->pixelHeight(), c.height) << c.factor;
        EXPECT_EQ(image->scale(), 1.0);
    }
    EXPECT_EQ(VocenMImageUtil::scaleImage(nullptr, 1.0f), nullptr);
}
