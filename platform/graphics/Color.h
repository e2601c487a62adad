#pragma once
// A colour: red, green, blue and alpha from 0 to 1 in device RGB, straight (not premultiplied)
// alpha. A colour may instead be a pattern: an image tiled from the origin of what it fills
// (a view background made from a picture); its red, green and blue read as zero, its alpha
// as one.
//
// Hexadecimal texts ("0xe5ddd1", "#e5ddd1", "e5ddd1", three-digit "#fff") give opaque
// colours; a text that is not one of those forms gives opaque black, so a typo shows up on
// screen instead of failing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace platform::graphics {

class Image;

class Color {
  public:
    Color() = default;  // clear
    Color(double r, double g, double b, double a = 1.0)
        : red_(clamp(r)), green_(clamp(g)), blue_(clamp(b)), alpha_(clamp(a)) {}

    // Components of 0 to 255, each divided by 255.
    static Color fromRGB8(int r, int g, int b, double alpha = 1.0);
    static Color white(double level, double alpha = 1.0) {
        return Color(level, level, level, alpha);
    }
    static Color clear() { return Color(0, 0, 0, 0); }
    static Color black() { return Color(0, 0, 0, 1); }
    static Color whiteColor() { return Color(1, 1, 1, 1); }
    // Red in bits 16-23, green 8-15, blue 0-7; higher bits ignored; opaque.
    static Color fromHex(std::uint32_t rgb);
    static Color fromHex(std::string_view text);
    static std::optional<Color> parseHex(std::string_view text);
    static Color pattern(std::shared_ptr<const Image> image);

    double red() const { return red_; }
    double green() const { return green_; }
    double blue() const { return blue_; }
    double alpha() const { return alpha_; }
    bool isPattern() const { return pattern_ != nullptr; }
    const std::shared_ptr<const Image>& patternImage() const { return pattern_; }

    Color withAlpha(double alpha) const;
    // 0xAARRGGBB with straight alpha, components rounded to the nearest step.
    std::uint32_t argb8() const;

    friend bool operator==(const Color& a, const Color& b) {
        return a.red_ == b.red_ && a.green_ == b.green_ && a.blue_ == b.blue_ &&
               a.alpha_ == b.alpha_ && a.pattern_ == b.pattern_;
    }

  private:
    static constexpr double clamp(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

    double red_ = 0, green_ = 0, blue_ = 0, alpha_ = 0;
    std::shared_ptr<const Image> pattern_;
};

}  // namespace platform::graphics
