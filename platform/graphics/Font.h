#pragma once
// A font as the screens name it: a PostScript-style name ("HelveticaNeue", "Arial-BoldMT",
// "MicrosoftYaHei", "STHeitiSC-Medium") or the system font, and a size in points. The weight
// comes from the name. Names map onto installed families that cover Latin and Chinese text
// (Liberation Sans, metric-compatible with Arial and close to Helvetica, then WenQuanYi Micro
// Hei for CJK; fontconfig fills any other gap), so measuring and drawing never miss glyphs.
// An unknown name falls back to the system font's families rather than failing.

#include <string>

namespace platform::graphics {

enum class FontWeight { Light, Regular, Medium, Bold };

class Font {
  public:
    static constexpr const char* kSystemFontName = ".SystemFont";
    static constexpr const char* kBoldSystemFontName = ".SystemFont-Bold";
    static constexpr double kDefaultPointSize = 17.0;

    Font() : Font(kSystemFontName, kDefaultPointSize) {}
    Font(std::string name, double pointSize);

    static Font systemFont(double pointSize) { return Font(kSystemFontName, pointSize); }
    static Font boldSystemFont(double pointSize) { return Font(kBoldSystemFontName, pointSize); }

    const std::string& name() const { return name_; }
    double pointSize() const { return pointSize_; }
    FontWeight weight() const { return weight_; }
    bool isBold() const { return weight_ == FontWeight::Bold; }
    // Whether the name asks for a Chinese face first.
    bool prefersCJK() const { return cjk_; }
    Font withSize(double pointSize) const { return Font(name_, pointSize); }

    // Installed family names, best first, comma-separated (a fontconfig/Pango family list).
    std::string families() const;
    // Height of one line of text in this font, in points (see TextMeasurer).
    double lineHeight() const;
    // Distance from the baseline to the lowest descent of the real face: negative, in points.
    double descender() const;

    friend bool operator==(const Font& a, const Font& b) {
        return a.name_ == b.name_ && a.pointSize_ == b.pointSize_;
    }

  private:
    std::string name_;
    double pointSize_;
    FontWeight weight_ = FontWeight::Regular;
    bool cjk_ = false;
};

}  // namespace platform::graphics
