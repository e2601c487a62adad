#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/graphics/Codecs.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/ImageIO.h"
#include "platform/graphics/ImageOps.h"
#include "testing/ResidentMemory.h"

using namespace platform::graphics;

namespace {

// Every pixel different: red from x, green from y, blue fixed, opaque.
ImagePtr gradientImage(int w, int h, double scale = 1.0) {
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1));
            p[2] = 77;
            p[3] = 255;
        }
    }
    return Image::fromRGBA(w, h, rgba.data(), scale);
}

// Deterministic noise: hard to compress, so quality matters for the size.
ImagePtr noiseImage(int w, int h) {
    std::mt19937 rng(7);
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        rgba[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(rng() & 0xff);
    }
    return Image::fromRGBA(w, h, rgba.data());
}

ImagePtr quadrants(int size) {
    ImageContext canvas(Size{double(size), double(size)}, true, 1.0);
    GraphicsContext& gc = canvas.context();
    double half = size / 2.0;
    const Color colors[4] = {Color::fromRGB8(220, 30, 30), Color::fromRGB8(30, 200, 40),
                             Color::fromRGB8(20, 40, 210), Color::fromRGB8(240, 240, 240)};
    for (int i = 0; i < 4; ++i) {
        gc.setFillColor(colors[i]);
        gc.fillRect(Rect((i % 2) * half, (i / 2) * half, half, half));
    }
    return canvas.makeImage();
}

void expectPixelNear(Rgba8 actual, Rgba8 expected, int tolerance, const std::string& where) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << where;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << where;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << where;
    EXPECT_NEAR(actual.a, expected.a, tolerance) << where;
}

std::vector<std::uint8_t> withApp1(const std::vector<std::uint8_t>& jpeg,
                                   const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    std::size_t length = payload.size() + 2;
    out.push_back(0xFF);
    out.push_back(0xE1);
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(length & 0xff));
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

class TempDir {
  public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("graphics-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

}  // namespace

TEST(GraphicsImage, SizesScaleAndOrientation) {
    ImagePtr img = gradientImage(40, 20, 2.0);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->size(), (Size{20, 10}));
    EXPECT_EQ(img->withOrientation(ImageOrientation::Right)->size(), (Size{10, 20}));
    EXPECT_EQ(img->withScale(1)->size(), (Size{40, 20}));
    EXPECT_TRUE(img->isOpaque());

    ImagePtr dot = Image::filled(Color::fromRGB8(10, 20, 30, 0.5));
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->pixelWidth(), 1);
    expectPixelNear(dot->pixel(0, 0), {10, 20, 30, 128}, 1, "1x1");
    EXPECT_FALSE(dot->isOpaque());
    EXPECT_EQ(dot->pixel(5, 5), Rgba8{});  // outside

    EXPECT_FALSE(Image::create(2, 2, std::vector<std::uint32_t>(3)));
    EXPECT_FALSE(Image::create(0, 2, {}));
    EXPECT_FALSE(Image::create(1 << 16, 1 << 16, {}));

    ImagePtr bubble = img->withCapInsets({5, 6, 7, 8});
    EXPECT_TRUE(bubble->isStretchable());
    EXPECT_FALSE(img->isStretchable());
    EXPECT_EQ(bubble->pixels(), img->pixels());  // shares the bitmap
}

TEST(GraphicsImage, PngRoundTripKeepsPixelsAndAlpha) {
    const std::uint8_t rgba[] = {255, 0,   0,  255, 0, 255, 0, 255, 0,   0,   255, 255,
                                 200, 100, 50, 128, 9, 8,   7, 0,   255, 255, 255, 1};
    ImagePtr img = Image::fromRGBA(3, 2, rgba);
    ASSERT_TRUE(img);
    // Both ways of squeezing keep every pixel.
    for (PngCompression compression : {PngCompression::Small, PngCompression::Fast}) {
        SCOPED_TRACE(compression == PngCompression::Fast ? "fast" : "small");
        auto png = ImageIO::encodePNG(*img, compression);
        ASSERT_TRUE(png);
        EXPECT_EQ(ImageIO::sniff(*png), ImageFormat::PNG);
        std::string error;
        ImagePtr back = ImageIO::decode(*png, 1.0, &error);
        ASSERT_TRUE(back) << error;
        ASSERT_EQ(back->pixelWidth(), 3);
        ASSERT_EQ(back->pixelHeight(), 2);
        EXPECT_FALSE(back->isOpaque());
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                EXPECT_EQ(back->premultipliedARGB(x, y), img->premultipliedARGB(x, y))
                    << x << "," << y;
            }
        }
        expectPixelNear(back->pixel(0, 1), {200, 100, 50, 128}, 1, "translucent");
        EXPECT_EQ(back->pixel(1, 1).a, 0);
    }
}

TEST(GraphicsImage, JpegRoundTripIsCloseAndOpaque) {
    ImagePtr img = quadrants(64);
    auto jpeg = ImageIO::encodeJPEG(*img, 0.9);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(ImageIO::sniff(*jpeg), ImageFormat::JPEG);
    ImagePtr back = ImageIO::decode(*jpeg);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 64);
    EXPECT_TRUE(back->isOpaque());
    EXPECT_EQ(back->orientation(), ImageOrientation::Up);
    expectPixelNear(back->pixel(16, 16), {220, 30, 30, 255}, 8, "top left");
    expectPixelNear(back->pixel(48, 16), {30, 200, 40, 255}, 8, "top right");
    expectPixelNear(back->pixel(16, 48), {20, 40, 210, 255}, 8, "bottom left");
    expectPixelNear(back->pixel(48, 48), {240, 240, 240, 255}, 8, "bottom right");
    // Lower quality, fewer bytes.
    EXPECT_LT(ImageIO::encodeJPEG(*noiseImage(64, 64), 0.1)->size(),
              ImageIO::encodeJPEG(*noiseImage(64, 64), 0.9)->size());
}

TEST(GraphicsImage, JpegShowsTransparencyAsWhiteNotBlack) {
    // A red disc with see-through corners and a half-transparent blue band.
    const int side = 32;
    std::vector<std::uint8_t> rgba(std::size_t(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            std::uint8_t* p = &rgba[(std::size_t(y) * side + x) * 4];
            const double dx = x - 15.5, dy = y - 15.5;
            if (y >= 28) {
                p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 128;
            } else if (dx * dx + dy * dy <= 12.0 * 12.0) {
                p[0] = 220, p[1] = 30, p[2] = 30, p[3] = 255;
            }
        }
    }
    ImagePtr img = Image::fromRGBA(side, side, rgba.data());
    ASSERT_TRUE(img);
    ASSERT_FALSE(img->isOpaque());
    auto jpeg = ImageIO::encodeJPEG(*img, 0.95);
    ASSERT_TRUE(jpeg);
    ImagePtr back = ImageIO::decode(*jpeg);
    ASSERT_TRUE(back);
    expectPixelNear(back->pixel(1, 1), {255, 255, 255, 255}, 8, "corner");
    expectPixelNear(back->pixel(30, 2), {255, 255, 255, 255}, 8, "other corner");
    expectPixelNear(back->pixel(16, 14), {220, 30, 30, 255}, 10, "disc");
    expectPixelNear(back->pixel(16, 30), {127, 127, 255, 255}, 12, "half-transparent band");
}

// Quality 0 is the smallest file, not a grey one: the thumbnails, avatars and list pictures the
// app keeps at quality 0 come back in their colours. Each flat colour (a plain avatar such as
// #8A6C7A, colours near mid-grey, which libjpeg's lowest quality turns to #808080, and strong
// ones) within 12 levels per channel; a smooth gradient within 6 on average; and still fewer
// bytes than at 0.5.
TEST(GraphicsImage, JpegAtQualityZeroKeepsItsColoursInFewerBytesThanAtHalf) {
    const Rgba8 flats[] = {
        {0x8A, 0x6C, 0x7A, 255}, {0x80, 0x80, 0x80, 255}, {0x7F, 0x81, 0x80, 255},
        {0x8C, 0x7C, 0x84, 255}, {0x74, 0x7C, 0x78, 255}, {0x90, 0x88, 0x70, 255},
        {0x70, 0x78, 0x90, 255}, {0x86, 0x86, 0x86, 255}, {0xE0, 0x20, 0x20, 255},
        {0x20, 0xC8, 0x30, 255}, {0x18, 0x30, 0xD8, 255}, {0x0F, 0x6E, 0xB9, 255},
        {0xF8, 0xF0, 0xE0, 255}, {0x10, 0x10, 0x10, 255},
    };
    for (const Rgba8& c : flats) {
        const std::string name =
            "colour " + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
        ImagePtr flat = Image::filled(Color::fromRGB8(c.r, c.g, c.b), 120, 120);
        ASSERT_TRUE(flat);
        auto jpeg = ImageIO::encodeJPEG(*flat, 0.0);
        ASSERT_TRUE(jpeg) << name;
        ImagePtr back = ImageIO::decode(*jpeg);
        ASSERT_TRUE(back) << name;
        int worst = 0;
        for (int y = 0; y < 120; y += 7) {
            for (int x = 0; x < 120; x += 7) {
                const Rgba8 p = back->pixel(x, y);
                worst = std::max(
                    {worst, std::abs(p.r - c.r), std::abs(p.g - c.g), std::abs(p.b - c.b)});
            }
        }
        EXPECT_LE(worst, 12) << name << " came back as " << int(back->pixel(60, 60).r) << ","
                             << int(back->pixel(60, 60).g) << "," << int(back->pixel(60, 60).b);
    }

    ImagePtr gradient = gradientImage(120, 120);
    auto smallest = ImageIO::encodeJPEG(*gradient, 0.0);
    ASSERT_TRUE(smallest);
    ImagePtr back = ImageIO::decode(*smallest);
    ASSERT_TRUE(back);
    double off = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 120; ++x) {
            const Rgba8 p = back->pixel(x, y), o = gradient->pixel(x, y);
            off += std::abs(p.r - o.r) + std::abs(p.g - o.g) + std::abs(p.b - o.b);
        }
    }
    EXPECT_LE(off / (120 * 120 * 3), 6.0);

    // Fewer bytes at 0 than at 0.5, for the gradient and for a photo's detail.
    EXPECT_LT(smallest->size(), ImageIO::encodeJPEG(*gradient, 0.5)->size());
    EXPECT_LT(ImageIO::encodeJPEG(*noiseImage(120, 120), 0.0)->size(),
              ImageIO::encodeJPEG(*noiseImage(120, 120), 0.5)->size());
}

// The scale rises with the quality asked all the way, so a lower quality never means a better
// picture; from 0.5 up it is libjpeg's own (0.75 is libjpeg's 75), as callers there expect.
TEST(GraphicsImage, JpegQualityScaleRisesThroughoutAndIsLibjpegsFromHalfUp) {
    int last = codecs::libjpegQuality(0.0);
    EXPECT_GE(last, 1);
    for (int step = 1; step <= 1000; ++step) {
        const double q = step / 1000.0;
        const int now = codecs::libjpegQuality(q);
        EXPECT_GE(now, last) << q;
        last = now;
        if (step >= 500) {
            EXPECT_EQ(now, static_cast<int>(q * 100 + 0.5)) << q;
        }
    }
    EXPECT_EQ(codecs::libjpegQuality(1.0), 100);
    EXPECT_LT(codecs::libjpegQuality(0.0), codecs::libjpegQuality(0.25));
    EXPECT_LT(codecs::libjpegQuality(0.25), codecs::libjpegQuality(0.5));
}

TEST(GraphicsImage, JpegIsBroughtUnderAByteLimitByLoweringQuality) {
    ImagePtr img = noiseImage(200, 150);
    std::size_t best = ImageIO::encodeJPEG(*img, 1.0)->size();
    std::size_t worst = ImageIO::encodeJPEG(*img, 0.0)->size();
    ASSERT_GT(best, worst * 3);
    std::size_t limit = (best + worst) / 4;
    auto fitted = ImageIO::encodeJPEGWithinLimit(*img, limit);
    ASSERT_TRUE(fitted);
    EXPECT_LE(fitted->size(), limit);
    EXPECT_GT(fitted->size(), worst);  // not simply the lowest quality
    ImagePtr back = ImageIO::decode(*fitted);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 200);
    // Already small enough: encoded once at the highest quality asked.
    auto roomy = ImageIO::encodeJPEGWithinLimit(*img, best * 2, 0.75);
    ASSERT_TRUE(roomy);
    EXPECT_EQ(*roomy, *ImageIO::encodeJPEG(*img, 0.75));
    // Impossible.
    EXPECT_FALSE(ImageIO::encodeJPEGWithinLimit(*img, 100));
}

// The picture's first `keep` bytes, then an end-of-image marker, as a sender that gave up
// half-way would write it.
std::vector<std::uint8_t> cutByMarker(const std::vector<std::uint8_t>& jpeg, std::size_t keep) {
    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + keep);
    if (!out.empty() && out.back() == 0xFF) out.pop_back();  // keep the marker a marker
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

// A small hand-built JPEG that declares a frame of the given size: a quantisation table, the
// frame header (`sof` 0xC0 baseline or 0xC2 progressive), one DC Huffman table, a DC scan over
// all components, a few bytes of scan data and the end marker.
// `padding` zero bytes of picture data stand before the end, so that the data can hold the
// first scan's blocks (a bit each) and it is the memory bound that refuses the picture.
std::vector<std::uint8_t> declaredFrame(std::uint8_t sof, int width, int height, int components,
                                        std::size_t padding = 0) {
    std::vector<std::uint8_t> b = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    b.insert(b.end(), 64, 1);
    auto put16 = [&b](int v) {
        b.push_back(static_cast<std::uint8_t>(v >> 8));
        b.push_back(static_cast<std::uint8_t>(v));
    };
    b.insert(b.end(), {0xFF, sof});
    put16(8 + 3 * components);
    b.push_back(8);
    put16(height);
    put16(width);
    b.push_back(static_cast<std::uint8_t>(components));
    for (int c = 1; c <= components; ++c) b.insert(b.end(), {std::uint8_t(c), 0x11, 0x00});
    b.insert(b.end(), {0xFF, 0xC4, 0x00, 0x14, 0x00, 1});
    b.insert(b.end(), 15, 0);
    b.push_back(0);
    b.insert(b.end(), {0xFF, 0xDA});
    put16(6 + 2 * components);
    b.push_back(static_cast<std::uint8_t>(components));
    for (int c = 1; c <= components; ++c) b.insert(b.end(), {std::uint8_t(c), 0x00});
    b.insert(b.end(), {0x00, 0x00, 0x00});
    b.insert(b.end(), 14 + padding, 0x00);
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

// The address space this process may still take: what it maps now plus `headroom`.
void limitAddressSpace(std::size_t headroom) {
    std::ifstream status("/proc/self/status");
    std::string line;
    std::size_t kilobytes = 0;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) kilobytes = std::stoul(line.substr(7));
    }
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = kilobytes * 1024 + headroom;
    setrlimit(RLIMIT_AS, &limit);
}

TEST(GraphicsImage, HostileJpegFramesAreRefusedBeforeTheDecoderAllocates) {
    // The one-component progressive case is the 132-byte picture a peer could send.
    EXPECT_EQ(declaredFrame(0xC2, 65000, 65000, 1).size(), 132u);
    // Decoded in a child process that cannot take more than 768 MB: a decoder that reserved
    // gigabytes before looking at the size fails there for want of memory, not for the size.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto decodeAll = [] {
        limitAddressSpace(768u << 20);
        struct Case {
            const char* name;
            std::vector<std::uint8_t> bytes;
            const char* reason;
        } cases[] = {
            {"progressive 65000 x 65000", declaredFrame(0xC2, 65000, 65000, 1), "too large"},
            {"baseline 65000 x 65000", declaredFrame(0xC0, 65000, 65000, 3), "too large"},
            {"progressive 65000 x 2000", declaredFrame(0xC2, 65000, 2000, 3), "too large"},
            // Within the pixel limit, but four full-resolution components of a progressive
            // picture would hold half a gigabyte of coefficients.
            {"progressive four components at the pixel limit",
             declaredFrame(0xC2, 8192, 8192, 4, std::size_t(1) << 20), "too much memory"},
            // Three such components (a colour picture of the largest size) would be allowed,
            // but 150 bytes cannot hold a first scan of three million blocks.
            {"progressive colour at the pixel limit", declaredFrame(0xC2, 8192, 8192, 3),
             "too short for its declared size"},
        };
        int failures = 0;
        for (const Case& c : cases) {
            std::string error;
            bool decoded = ImageIO::decode(c.bytes, 1.0, &error) != nullptr;
            if (decoded || error.find(c.reason) == std::string::npos) {
                std::fprintf(stderr, "%s: decoded %d, error \"%s\"\n", c.name, decoded,
                             error.c_str());
                ++failures;
            }
        }
        // An ordinary picture still decodes under the same limit.
        if (!ImageIO::decode(*ImageIO::encodeJPEG(*noiseImage(640, 480), 0.8))) {
            std::fprintf(stderr, "an ordinary picture failed\n");
            ++failures;
        }
        std::fflush(stderr);
        std::_Exit(failures);
    };
    EXPECT_EXIT(decodeAll(), ::testing::ExitedWithCode(0), "");
}

// A picture that declares a large size and then ends costs little before it is refused: the
// data is checked against the declared size first, and the picture's memory grows with the rows
// actually decoded. (Before, 349 bytes declaring 8000 x 8000 took 253 MB.)
TEST(GraphicsImage, AJpegThatEndsEarlyCostsLittleMemoryWhateverSizeItDeclares) {
    // A real picture of 512 x 512 whose frame header now says 8000 x 8000: its data is long
    // enough to pass the size check and breaks off after a few dozen of the declared rows.
    std::vector<std::uint8_t> relabelled = *ImageIO::encodeJPEG(*noiseImage(512, 512), 0.9);
    for (std::size_t i = 2; i + 9 < relabelled.size(); ++i) {
        if (relabelled[i] == 0xFF && relabelled[i + 1] == 0xC0) {
            const std::uint8_t size[4] = {0x1F, 0x40, 0x1F, 0x40};  // height, width 8000
            std::memcpy(&relabelled[i + 5], size, 4);
            break;
        }
    }
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"a header declaring 8000 x 8000 and no data", declaredFrame(0xC0, 8000, 8000, 3),
         "too short for its declared size"},
        {"a 512 x 512 picture relabelled 8000 x 8000", relabelled, "JPEG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ResidentPeakWatch watch;
        std::string error;
        EXPECT_EQ(ImageIO::decode(c.bytes, 1.0, &error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // The whole picture would be 256 MB.
        if (testing::ResidentMemory::growthIsMeaningful()) {
            EXPECT_LT(watch.growthBytes(), 24 << 20);
        }
    }
}

TEST(GraphicsImage, CorruptInputIsRejected) {
    // Noise, so that most of the file is picture data and a cut lands inside it.
    std::vector<std::uint8_t> jpeg = *ImageIO::encodeJPEG(*noiseImage(64, 64), 0.8);
    std::vector<std::uint8_t> png = *ImageIO::encodePNG(*gradientImage(30, 20));
    std::mt19937 rng(42);
    std::vector<std::uint8_t> random(4096);
    for (auto& b : random) b = static_cast<std::uint8_t>(rng());
    std::vector<std::uint8_t> pngGarbage(png.begin(), png.begin() + 8);
    pngGarbage.insert(pngGarbage.end(), random.begin(), random.end());
    std::vector<std::uint8_t> jpegGarbage = {0xFF, 0xD8, 0xFF};
    jpegGarbage.insert(jpegGarbage.end(), random.begin(), random.end());
    // An IHDR claiming 100000 x 100000 pixels (with a valid CRC, so only the size is wrong).
    std::vector<std::uint8_t> hugePng = png;
    {
        std::uint8_t* ihdr = hugePng.data() + 16;
        const std::uint8_t dims[8] = {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0};
        std::memcpy(ihdr, dims, 8);
        std::uint32_t crc = 0xFFFFFFFFu;
        for (int i = 12; i < 12 + 17; ++i) {  // "IHDR" and its 13 data bytes
            crc ^= hugePng[i];
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
        crc ^= 0xFFFFFFFFu;
        for (int i = 0; i < 4; ++i)
            hugePng[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
    std::vector<std::uint8_t> badCrc = png;
    badCrc[png.size() / 2] ^= 0x55;  // inside the compressed data, so its CRC no longer matches

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"random", random},
        {"jpeg header then garbage", jpegGarbage},
        {"png signature then garbage", pngGarbage},
        {"truncated jpeg", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
        {"truncated png", std::vector<std::uint8_t>(png.begin(), png.begin() + png.size() / 2)},
        {"jpeg without its end", std::vector<std::uint8_t>(jpeg.begin(), jpeg.end() - 200)},
        {"jpeg without its end marker", std::vector<std::uint8_t>(jpeg.begin(), jpeg.end() - 2)},
        {"jpeg cut short by its end marker", cutByMarker(jpeg, jpeg.size() / 2)},
        {"jpeg cut short near its end", cutByMarker(jpeg, jpeg.size() - 40)},
        {"huge png", hugePng},
        {"png with bad crc", badCrc},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ImageIO::decode(c.bytes, 1.0, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // Damaged bytes anywhere: decoding may succeed or fail, but must never crash.
    for (const auto* source : {&jpeg, &png}) {
        for (int round = 0; round < 300; ++round) {
            std::vector<std::uint8_t> damaged = *source;
            for (int k = 0; k < 4; ++k) damaged[rng() % damaged.size()] = rng() & 0xff;
            ImagePtr img = ImageIO::decode(damaged);
            if (img) {
                EXPECT_GT(img->pixelWidth(), 0);
            }
        }
    }
}

TEST(GraphicsImage, ExifOrientationIsReadAndWritten) {
    ImagePtr stored = gradientImage(6, 4)->withOrientation(ImageOrientation::Right);
    auto jpeg = ImageIO::encodeJPEG(*stored, 0.9);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(ImageIO::exifOrientation(*jpeg), ImageOrientation::Right);
    ImagePtr back = ImageIO::decode(*jpeg);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->orientation(), ImageOrientation::Right);
    EXPECT_EQ(back->pixelWidth(), 6);  // pixels as stored
    EXPECT_EQ(back->size(), (Size{4, 6}));

    std::vector<std::uint8_t> plain = *ImageIO::encodeJPEG(*gradientImage(6, 4), 0.9);
    EXPECT_EQ(ImageIO::exifOrientation(plain), ImageOrientation::Up);
    // Big-endian EXIF saying 8 (left).
    std::vector<std::uint8_t> exifMM = {'E', 'x', 'i', 'f', 0, 0,    'M',  'M', 0, 42, 0,
                                        0,   0,   8,   0,   1, 0x01, 0x12, 0,   3, 0,  0,
                                        0,   1,   0,   8,   0, 0,    0,    0,   0, 0};
    std::vector<std::uint8_t> tagged = withApp1(plain, exifMM);
    EXPECT_EQ(ImageIO::exifOrientation(tagged), ImageOrientation::Left);
    ASSERT_TRUE(ImageIO::decode(tagged));
    EXPECT_EQ(ImageIO::decode(tagged)->orientation(), ImageOrientation::Left);

    // Malformed EXIF never reads outside its segment and means "up".
    std::vector<std::uint8_t> farIfd = exifMM;
    farIfd[10] = 0x7f;  // IFD offset far beyond the segment
    std::vector<std::uint8_t> manyEntries = exifMM;
    manyEntries[14] = 0xff;  // claims 65280+ entries
    manyEntries[15] = 0x00;
    manyEntries[16] = 0x00;  // and the first is not the orientation tag
    std::vector<std::uint8_t> wrongType = exifMM;
    wrongType[19] = 4;  // LONG instead of SHORT
    std::vector<std::uint8_t> badValue = exifMM;
    badValue[25] = 9;
    for (const auto& payload : {farIfd, manyEntries, wrongType, badValue,
                                std::vector<std::uint8_t>{'E', 'x', 'i', 'f', 0, 0, 'I', 'I'}}) {
        std::vector<std::uint8_t> bytes = withApp1(plain, payload);
        EXPECT_EQ(ImageIO::exifOrientation(bytes), ImageOrientation::Up);
        EXPECT_TRUE(ImageIO::decode(bytes));
    }
    // A segment length running past the end of the data.
    std::vector<std::uint8_t> cut = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 'E', 'x', 'i', 'f'};
    EXPECT_EQ(ImageIO::exifOrientation(cut), ImageOrientation::Up);
}

TEST(GraphicsImage, CropTakesBitmapPixels) {
    ImagePtr img = gradientImage(10, 8);
    ImagePtr part = ImageOps::cropped(*img, Rect(2, 3, 4, 2));
    ASSERT_TRUE(part);
    ASSERT_EQ(part->pixelWidth(), 4);
    ASSERT_EQ(part->pixelHeight(), 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(part->pixel(x, y), img->pixel(x + 2, y + 3));
    }
    // Orientation and scale are ignored; the result is scale 1, up.
    ImagePtr turned = img->withScale(2)->withOrientation(ImageOrientation::Right);
    ImagePtr fromTurned = ImageOps::cropped(*turned, Rect(2, 3, 4, 2));
    ASSERT_TRUE(fromTurned);
    EXPECT_EQ(fromTurned->scale(), 1.0);
    EXPECT_EQ(fromTurned->orientation(), ImageOrientation::Up);
    EXPECT_EQ(fromTurned->pixel(0, 0), img->pixel(2, 3));
    // Clipped to the bitmap; nothing inside gives nothing.
    ImagePtr corner = ImageOps::cropped(*img, Rect(8, 6, 10, 10));
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->pixelWidth(), 2);
    EXPECT_EQ(corner->pixel(1, 1), img->pixel(9, 7));
    EXPECT_FALSE(ImageOps::cropped(*img, Rect(20, 20, 5, 5)));
    EXPECT_FALSE(ImageOps::cropped(*img, Rect(2, 2, 0, 5)));
}

TEST(GraphicsImage, RotationMovesEveryPixel) {
    ImagePtr img = gradientImage(5, 3);
    int W = 5, H = 3;
    // Where the source pixel (sx, sy) lands after turning clockwise.
    struct Case {
        int degrees;
        int width, height;
        int (*dx)(int sx, int sy, int W, int H);
        int (*dy)(int sx, int sy, int W, int H);
    } cases[] = {
        {90, 3, 5, [](int, int sy, int, int H) { return H - 1 - sy; },
         [](int sx, int, int, int) { return sx; }},
        {180, 5, 3, [](int sx, int, int W, int) { return W - 1 - sx; },
         [](int, int sy, int, int H) { return H - 1 - sy; }},
        {270, 3, 5, [](int, int sy, int, int) { return sy; },
         [](int sx, int, int W, int) { return W - 1 - sx; }},
        {-90, 3, 5, [](int, int sy, int, int) { return sy; },
         [](int sx, int, int W, int) { return W - 1 - sx; }},
        {360, 5, 3, [](int sx, int, int, int) { return sx; },
         [](int, int sy, int, int) { return sy; }},
    };
    for (const Case& c : cases) {
        ImagePtr r = ImageOps::rotated(*img, c.degrees);
        ASSERT_TRUE(r) << c.degrees;
        ASSERT_EQ(r->pixelWidth(), c.width) << c.degrees;
        ASSERT_EQ(r->pixelHeight(), c.height) << c.degrees;
        for (int sy = 0; sy < H; ++sy) {
            for (int sx = 0; sx < W; ++sx) {
                EXPECT_EQ(r->pixel(c.dx(sx, sy, W, H), c.dy(sx, sy, W, H)), img->pixel(sx, sy))
                    << c.degrees << " at " << sx << "," << sy;
            }
        }
    }
    // The top-left corner goes to the top-right on a quarter turn clockwise.
    EXPECT_EQ(ImageOps::rotated(*img, 90)->pixel(2, 0), img->pixel(0, 0));
    EXPECT_FALSE(ImageOps::rotated(*img, 45));
}

TEST(GraphicsImage, UprightFollowsEveryOrientationAndMatchesDrawing) {
    ImagePtr img = gradientImage(3, 2);
    // Where stored pixels (0,0) and (1,0) show for each orientation of a 3x2 bitmap.
    struct Case {
        ImageOrientation o;
        int w, h;
        Point p00, p10;
    } cases[] = {
        {ImageOrientation::Up, 3, 2, {0, 0}, {1, 0}},
        {ImageOrientation::Down, 3, 2, {2, 1}, {1, 1}},
        {ImageOrientation::Right, 2, 3, {1, 0}, {1, 1}},
        {ImageOrientation::Left, 2, 3, {0, 2}, {0, 1}},
        {ImageOrientation::UpMirrored, 3, 2, {2, 0}, {1, 0}},
        {ImageOrientation::DownMirrored, 3, 2, {0, 1}, {1, 1}},
        {ImageOrientation::LeftMirrored, 2, 3, {0, 0}, {0, 1}},
        {ImageOrientation::RightMirrored, 2, 3, {1, 2}, {1, 1}},
    };
    for (const Case& c : cases) {
        std::string name = "orientation " + std::to_string(static_cast<int>(c.o));
        ImagePtr oriented = img->withOrientation(c.o);
        ImagePtr up = ImageOps::upright(*oriented);
        ASSERT_TRUE(up) << name;
        EXPECT_EQ(up->orientation(), ImageOrientation::Up);
        ASSERT_EQ(up->pixelWidth(), c.w) << name;
        ASSERT_EQ(up->pixelHeight(), c.h) << name;
        EXPECT_EQ(up->pixel(int(c.p00.x), int(c.p00.y)), img->pixel(0, 0)) << name;
        EXPECT_EQ(up->pixel(int(c.p10.x), int(c.p10.y)), img->pixel(1, 0)) << name;

        // Drawing the oriented image at its own size shows exactly the upright pixels.
        ImageContext canvas(oriented->size(), false, 1.0);
        canvas.context().drawImage(*oriented, Rect(Point{0, 0}, oriented->size()));
        ImagePtr drawn = canvas.makeImage();
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                EXPECT_EQ(drawn->pixel(x, y), up->pixel(x, y)) << name << " " << x << "," << y;
            }
        }
    }
}

TEST(GraphicsImage, GrayscaleAndSepiaFollowTheirFormulas) {
    const std::uint8_t rgba[] = {255, 0,   0,   255, 0,   255, 0,  255, 0,   0,   255,
                                 255, 200, 150, 100, 255, 12,  34, 56,  255, 255, 255,
                                 255, 255, 0,   0,   0,   255, 90, 180, 30,  255};
    ImagePtr img = Image::fromRGBA(8, 1, rgba, 2.0)->withOrientation(ImageOrientation::Down);
    ImagePtr gray = ImageOps::grayscale(*img);
    ImagePtr sep = ImageOps::sepia(*img);
    ASSERT_TRUE(gray && sep);
    EXPECT_EQ(gray->scale(), 2.0);
    EXPECT_EQ(sep->orientation(), ImageOrientation::Down);
    auto clamp255 = [](double v) { return std::min(255.0, v); };
    for (int i = 0; i < 8; ++i) {
        double r = rgba[i * 4], g = rgba[i * 4 + 1], b = rgba[i * 4 + 2];
        double y = 0.299 * r + 0.587 * g + 0.114 * b;
        Rgba8 gp = gray->pixel(i, 0);
        EXPECT_NEAR(gp.r, y, 1.0) << i;
        EXPECT_EQ(gp.r, gp.g);
        EXPECT_EQ(gp.g, gp.b);
        EXPECT_EQ(gp.a, 255);
        Rgba8 sp = sep->pixel(i, 0);
        EXPECT_NEAR(sp.r, clamp255(0.393 * r + 0.769 * g + 0.189 * b), 1.0) << i;
        EXPECT_NEAR(sp.g, clamp255(0.349 * r + 0.686 * g + 0.168 * b), 1.0) << i;
        EXPECT_NEAR(sp.b, clamp255(0.272 * r + 0.534 * g + 0.131 * b), 1.0) << i;
    }
    // Translucent pixels keep their alpha and get the same straight colour.
    const std::uint8_t half[] = {200, 150, 100, 128};
    Rgba8 hp = ImageOps::grayscale(*Image::fromRGBA(1, 1, half))->pixel(0, 0);
    EXPECT_EQ(hp.a, 128);
    EXPECT_NEAR(hp.r, 0.299 * 200 + 0.587 * 150 + 0.114 * 100, 2.0);
    Rgba8 sh = ImageOps::sepia(*Image::fromRGBA(1, 1, half))->pixel(0, 0);
    EXPECT_EQ(sh.a, 128);
    EXPECT_NEAR(sh.r, 0.393 * 200 + 0.769 * 150 + 0.189 * 100, 2.0);
    const std::uint8_t bright[] = {250, 250, 250, 128};
    Rgba8 sb = ImageOps::sepia(*Image::fromRGBA(1, 1, bright))->pixel(0, 0);
    EXPECT_EQ(sb.a, 128);
    EXPECT_EQ(sb.r, 255);  // limited
    EXPECT_EQ(sb.g, 255);
    EXPECT_NEAR(sb.b, 0.937 * 250, 2.0);
}

TEST(GraphicsImage, EffectsHandleFullSizePhotos) {
    ImagePtr photo = noiseImage(3264, 2448);
    ImagePtr gray = ImageOps::grayscale(*photo);
    ImagePtr sep = ImageOps::sepia(*photo);
    ASSERT_TRUE(gray && sep);
    EXPECT_EQ(gray->pixelWidth(), 3264);
    EXPECT_EQ(sep->pixelHeight(), 2448);
    Rgba8 p = photo->pixel(3000, 2000);
    EXPECT_NEAR(gray->pixel(3000, 2000).g, 0.299 * p.r + 0.587 * p.g + 0.114 * p.b, 1.0);
}

TEST(GraphicsImage, ScaleAndFit) {
    ImagePtr img = quadrants(100);
    ImagePtr small = ImageOps::scaled(*img, 50, 40);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->pixelWidth(), 50);
    EXPECT_EQ(small->pixelHeight(), 40);
    expectPixelNear(small->pixel(10, 10), {220, 30, 30, 255}, 2, "scaled top left");
    expectPixelNear(small->pixel(40, 30), {240, 240, 240, 255}, 2, "scaled bottom right");
    EXPECT_TRUE(small->isOpaque());
    EXPECT_EQ(ImageOps::scaled(*img, 20, 20, 2.0)->size(), (Size{10, 10}));
    EXPECT_FALSE(ImageOps::scaled(*img, 0, 10));

    ImagePtr wide = gradientImage(400, 100);
    ImagePtr fit = ImageOps::fitted(*wide, Size{100, 100});
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->pixelWidth(), 100);
    EXPECT_EQ(fit->pixelHeight(), 25);
    // Never enlarged; a turned photo is fitted as shown.
    EXPECT_EQ(ImageOps::fitted(*wide, Size{1000, 1000})->pixelWidth(), 400);
    ImagePtr portrait =
        ImageOps::fitted(*wide->withOrientation(ImageOrientation::Right), Size{680, 50});
    EXPECT_EQ(portrait->pixelWidth(), 13);
    EXPECT_EQ(portrait->pixelHeight(), 50);
}

TEST(GraphicsImage, FilesAreWrittenAndReadWithScaleFromTheName) {
    TempDir dir;
    ImagePtr img = quadrants(40);
    std::string error;
    ASSERT_TRUE(ImageIO::writePNG(*img, dir.file("bubble@2x.png"), &error)) << error;
    ImagePtr back = ImageIO::decodeFile(dir.file("bubble@2x.png"), 0, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->scale(), 2.0);
    EXPECT_EQ(back->size(), (Size{20, 20}));
    EXPECT_EQ(back->pixel(5, 5), img->pixel(5, 5));
    ASSERT_TRUE(ImageIO::writeJPEG(*img, 0.8, dir.file("photo.jpg")));
    EXPECT_EQ(ImageIO::decodeFile(dir.file("photo.jpg"))->scale(), 1.0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("photo.jpg.partial")));
    EXPECT_FALSE(ImageIO::decodeFile(dir.file("missing.png"), 0, &error));
    EXPECT_FALSE(ImageIO::writePNG(*img, dir.file("no/such/folder/x.png"), &error));
    EXPECT_FALSE(ImageIO::writePNG(*img, "", &error));
}

// What is no regular file holds no picture, and is never waited on: a named pipe that no
// program writes to (reading it would wait for a writer for good), a folder, a device. Each is
// refused at once with its reason. Were the read to wait, a writer opened here afterwards lets
// it go and the test fails instead of hanging.
TEST(GraphicsImage, AFileThatIsNoRegularFileIsRefusedWithoutWaiting) {
    TempDir dir;
    const std::string pipe = dir.file("portrait.jpg");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("folder.png")));
    for (const std::string& path : {pipe, dir.file("folder.png"), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        auto read = std::async(std::launch::async, [path] {
            std::string error;
            const bool decoded = ImageIO::decodeFile(path, 1, &error) != nullptr;
            return std::make_pair(decoded, error);
        });
        // Generous: the answer comes at once; only a read that waits runs into this.
        if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            read.wait();
            ADD_FAILURE() << "the read waited for a writer";
            continue;
        }
        const auto [decoded, error] = read.get();
        EXPECT_FALSE(decoded);
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
}
