#pragma once
// VocenCAX4CCString: a platform status as printable text. Statuses that spell four printable
// characters are shown as 'abcd', small numbers in decimal, anything else in hexadecimal.

#include <cstdint>
#include <string>

namespace vocen {

class VocenCAX4CCString {
  public:
    explicit VocenCAX4CCString(std::int32_t status);
    const char* get() const { return text_.c_str(); }
    const std::string& str() const { return text_; }

  private:
    std::string text_;
};

}  // namespace vocen
