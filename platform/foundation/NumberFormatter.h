#pragma once
// NumberFormatter: writes numbers as text in the manner of the platform's number formatter:
// a style (plain digits, or decimal with the locale's grouping and decimal separators), the
// least and most fraction digits, and a rounding mode for the digits cut off.
//
// The locale is an ICU identifier ("zh_CN", "en_US", "de_DE"); the empty one is the current
// locale (currentLocale()), the region format the user chose, which the device profile does
// not cover, so it is a process-wide value that a program or a test sets.
// A formatter may be shared between threads: calls are serialised inside it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class DecimalNumber;
class Value;

class NumberFormatter {
  public:
    enum class Style {
        None,     // digits and the decimal separator only
        Decimal,  // with the locale's grouping
    };
    enum class RoundingMode { Ceiling, Floor, Down, Up, HalfEven, HalfDown, HalfUp };

    // Style None, no fraction digits, half-even rounding, the current locale.
    NumberFormatter();
    ~NumberFormatter();
    NumberFormatter(const NumberFormatter&) = delete;
    NumberFormatter& operator=(const NumberFormatter&) = delete;

    void setNumberStyle(Style style);
    // Decimal style shows up to 3 fraction digits, as the platform's decimal style does.
    void setMinimumFractionDigits(int digits);
    void setMaximumFractionDigits(int digits);
    void setRoundingMode(RoundingMode mode);
    void setLocale(std::string_view locale);
    int minimumFractionDigits() const;
    int maximumFractionDigits() const;

    std::string format(double value) const;
    std::string format(std::int64_t value) const;
    std::string format(const DecimalNumber& value) const;
    // Numbers (and bools) as numbers; any other Value as its decimal reading (texts) or 0.
    std::string format(const Value& value) const;

    // The locale that the empty identifier means; "zh_CN" until set.
    static std::string currentLocale();
    static void setCurrentLocale(std::string locale);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
