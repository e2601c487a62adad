#pragma once
// A deterministic text measurer for tests that assert layout rules (label sizes, row heights)
// without depending on installed fonts. Install it with
//     platform::graphics::TextMeasurer::setCurrent(std::make_shared<testing::FixedTextMeasurer>());
// and put nullptr back when done.
//
// Rules: an ASCII character is half the point size wide, any other character (Chinese, accented)
// the full point size; a line is 1.25 times the point size high. Word wrap breaks at spaces
// (a word longer than the line breaks between characters), character wrap anywhere; clip and
// tail truncation wrap like word wrap; head and middle truncation keep one line. "\n" starts a
// new line. Width is the widest line, at most the constraint width; height is whole lines,
// capped to what the constraint height holds (at least one line).

#include "platform/graphics/TextMeasurer.h"

namespace testing {

class FixedTextMeasurer : public platform::graphics::TextMeasurer {
  public:
    platform::graphics::Size measure(std::string_view text, const platform::graphics::Font& font,
                                     platform::graphics::Size constraint,
                                     platform::graphics::LineBreakMode mode) override;
    double lineHeight(const platform::graphics::Font& font) override;
};

}  // namespace testing
