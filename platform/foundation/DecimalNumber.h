#pragma once
// DecimalNumber: a base-10 number, mantissa times a power of ten, in the manner of the
// platform's decimal numbers. Sums and products of amounts are exact where binary doubles are
// not (0.1 + 0.2 is 0.3), and rounding to a scale follows one of the platform's four modes.
//
// Range: up to 38 significant digits and exponents from -128 to 127. A result with more digits
// keeps the 38 most significant ones (rounded half away from zero); a result beyond the
// exponent range, and anything computed from NaN, is NaN. Nothing raises.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class DecimalNumber {
  public:
    enum class RoundingMode {
        Plain,    // halves away from zero
        Down,     // towards minus infinity
        Up,       // towards plus infinity
        Bankers,  // halves to the even neighbour
    };

    DecimalNumber() = default;  // zero
    static DecimalNumber fromInteger(std::int64_t value);
    // The shortest decimal text that reads back as the double (0.1 is exactly 0.1);
    // infinities and NaN give NaN.
    static DecimalNumber fromDouble(double value);
    // A whole decimal text: optional sign, digits with an optional fraction, optional exponent
    // ("-12.50", "3e-2"). nullopt for anything else.
    static std::optional<DecimalNumber> fromString(std::string_view text);
    static DecimalNumber notANumber();
    static DecimalNumber one() { return fromInteger(1); }

    bool isNaN() const { return nan_; }
    bool isZero() const { return !nan_ && mantissa_ == 0; }
    bool isNegative() const { return !nan_ && mantissa_ < 0; }

    DecimalNumber adding(const DecimalNumber& other) const;
    DecimalNumber subtracting(const DecimalNumber& other) const;
    DecimalNumber multiplying(const DecimalNumber& other) const;
    // Rounded to `scale` digits after the decimal point (a negative scale rounds to tens,
    // hundreds, ...).
    DecimalNumber rounding(int scale, RoundingMode mode) const;

    // Plain notation without exponent and without trailing fraction zeros ("1.5", "-0.003",
    // "1200"); "NaN" for NaN.
    std::string string() const;
    double doubleValue() const;
    std::int64_t int64Value() const;  // truncated, saturating

    // Orders by value; NaN compares equal only to NaN and before every number.
    int compare(const DecimalNumber& other) const;
    friend bool operator==(const DecimalNumber& a, const DecimalNumber& b) {
        return a.compare(b) == 0;
    }

  private:
    static DecimalNumber make(__int128 mantissa, int exponent);

    __int128 mantissa_ = 0;
    int exponent_ = 0;
    bool nan_ = false;
};

}  // namespace platform
