#include "platform/graphics/Font.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/graphics/TextEngine.h"
#include "platform/graphics/TextMeasurer.h"

namespace platform::graphics {

namespace {

constexpr const char* kLatinFamilies = "Liberation Sans,WenQuanYi Micro Hei,sans-serif";
constexpr const char* kCJKFamilies = "WenQuanYi Micro Hei,Liberation Sans,sans-serif";

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool has(const std::string& haystack, const char* needle) {
    return haystack.find(needle) != std::string::npos;
}

}  // namespace

Font::Font(std::string name, double pointSize)
    : name_(std::move(name)),
      pointSize_(std::isfinite(pointSize) && pointSize > 0 ? pointSize : 0) {
    std::string n = lower(name_);
    if (has(n, "bold") || has(n, "heavy") || has(n, "black")) {
        weight_ = FontWeight::Bold;
    } else if (has(n, "medium") || has(n, "semibold") || has(n, "demi")) {
        weight_ = FontWeight::Medium;
    } else if (has(n, "light") || has(n, "thin")) {
        weight_ = FontWeight::Light;
    }
    cjk_ = has(n, "yahei") || has(n, "heiti") || has(n, "pingfang") || has(n, "songti") ||
           has(n, "kaiti") || has(n, "simhei") || has(n, "simsun") || has(n, "wenquanyi") ||
           has(n, "noto sans cjk");
}

std::string Font::families() const { return cjk_ ? kCJKFamilies : kLatinFamilies; }

double Font::lineHeight() const { return TextMeasurer::current()->lineHeight(*this); }

double Font::descender() const { return TextEngine::descender(*this); }

}  // namespace platform::graphics
