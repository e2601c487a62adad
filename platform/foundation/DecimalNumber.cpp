#include "platform/foundation/DecimalNumber.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/foundation/IeeeDoubles.h"

namespace platform {

namespace {

using i128 = __int128;

constexpr int kMaxDigits = 38;
constexpr int kMinExponent = -128;
constexpr int kMaxExponent = 127;

i128 pow10(int k) {
    i128 p = 1;
    for (int i = 0; i < k; ++i) p *= 10;
    return p;
}

const i128 kLimit = pow10(kMaxDigits);  // mantissas stay below this in magnitude

i128 absolute(i128 v) { return v < 0 ? -v : v; }

// Drops the last k digits (k within 1 ... 38) with the given rounding.
i128 dropDigits(i128 m, int k, DecimalNumber::RoundingMode mode) {
    if (k <= 0) return m;
    if (k > kMaxDigits) {
        // Every digit goes: only the direction of what remains matters, and it is below half.
        if (mode == DecimalNumber::RoundingMode::Down && m < 0) return -1;
        if (mode == DecimalNumber::RoundingMode::Up && m > 0) return 1;
        return 0;
    }
    i128 d = pow10(k);
    i128 q = m / d;
    i128 r = m % d;  // same sign as m
    if (r == 0) return q;
    int sign = m < 0 ? -1 : 1;
    i128 twice = absolute(r) * 2;
    switch (mode) {
        case DecimalNumber::RoundingMode::Plain:
            if (twice >= d) q += sign;
            break;
        case DecimalNumber::RoundingMode::Down:
            if (r < 0) q -= 1;
            break;
        case DecimalNumber::RoundingMode::Up:
            if (r > 0) q += 1;
            break;
        case DecimalNumber::RoundingMode::Bankers:
            if (twice > d || (twice == d && (q % 2) != 0)) q += sign;
            break;
    }
    return q;
}

std::string digitsOf(i128 m) {
    if (m == 0) return "0";
    std::string out;
    m = absolute(m);
    while (m > 0) {
        out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    }
    return out;
}

}  // namespace

DecimalNumber DecimalNumber::make(i128 mantissa, int exponent) {
    while (absolute(mantissa) >= kLimit) {
        mantissa = dropDigits(mantissa, 1, RoundingMode::Plain);
        ++exponent;
    }
    if (exponent < kMinExponent) {
        mantissa = dropDigits(mantissa, kMinExponent - exponent, RoundingMode::Plain);
        exponent = kMinExponent;
    }
    DecimalNumber d;
    if (mantissa == 0) return d;
    // Trailing zeros carry nothing; dropping them keeps large exponents in range.
    while (mantissa % 10 == 0 && exponent < kMaxExponent) {
        mantissa /= 10;
        ++exponent;
    }
    if (exponent > kMaxExponent) return notANumber();
    d.mantissa_ = mantissa;
    d.exponent_ = exponent;
    return d;
}

DecimalNumber DecimalNumber::notANumber() {
    DecimalNumber d;
    d.nan_ = true;
    return d;
}

DecimalNumber DecimalNumber::fromInteger(std::int64_t value) { return make(value, 0); }

DecimalNumber DecimalNumber::fromDouble(double value) {
    if (!std::isfinite(value)) return notANumber();
    const ScopedIeeeDoubles ieee;  // a subnormal must not read as 0 below
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    if (res.ec != std::errc()) return notANumber();
    auto parsed = fromString(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
    return parsed ? *parsed : notANumber();
}

std::optional<DecimalNumber> DecimalNumber::fromString(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    i128 mantissa = 0;
    int exponent = 0;
    int digits = 0;
    bool seenDigit = false;
    bool seenPoint = false;
    bool inexact = false;  // digits beyond the precision, dropped
    i128 dropped = 0;      // first dropped digit decides the rounding
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        seenDigit = true;
        if (digits < kMaxDigits) {
            mantissa = mantissa * 10 + (c - '0');
            if (mantissa != 0) ++digits;
            if (seenPoint) --exponent;
        } else {
            if (!inexact) dropped = c - '0';
            inexact = true;
            if (!seenPoint) ++exponent;
        }
    }
    if (!seenDigit) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
        if (i >= text.size()) return std::nullopt;
        long e = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (e < 100000) e = e * 10 + (text[i] - '0');
        }
        exponent += static_cast<int>(expNegative ? -e : e);
    }
    if (i != text.size()) return std::nullopt;
    if (inexact && dropped >= 5) mantissa += 1;
    if (negative) mantissa = -mantissa;
    if (exponent > kMaxExponent + kMaxDigits) return notANumber();
    if (exponent < kMinExponent - 2 * kMaxDigits) return DecimalNumber();
    return make(mantissa, exponent);
}

DecimalNumber DecimalNumber::adding(const DecimalNumber& other) const {
    if (nan_ || other.nan_) return notANumber();
    const DecimalNumber* hi = this;
    const DecimalNumber* lo = &other;
    if (hi->exponent_ < lo->exponent_) std::swap(hi, lo);
    i128 hm = hi->mantissa_;
    int he = hi->exponent_;
    i128 lm = lo->mantissa_;
    int le = lo->exponent_;
    // Bring the larger exponent down as far as the precision allows, then round the other up.
    while (he > le && absolute(hm) < kLimit / 10) {
        hm *= 10;
        --he;
    }
    if (he > le) {
        lm = dropDigits(lm, he - le, RoundingMode::Plain);
        le = he;
    }
    return make(hm + lm, he);
}

DecimalNumber DecimalNumber::subtracting(const DecimalNumber& other) const {
    if (other.nan_) return notANumber();
    DecimalNumber negated = other;
    negated.mantissa_ = -other.mantissa_;
    return adding(negated);
}

DecimalNumber DecimalNumber::multiplying(const DecimalNumber& other) const {
    if (nan_ || other.nan_) return notANumber();
    using u128 = unsigned __int128;
    using u64 = std::uint64_t;
    bool negative = (mantissa_ < 0) != (other.mantissa_ < 0);
    u128 a = static_cast<u128>(absolute(mantissa_));
    u128 b = static_cast<u128>(absolute(other.mantissa_));
    // The full product in four 64-bit limbs, least significant first.
    u64 x[2] = {static_cast<u64>(a), static_cast<u64>(a >> 64)};
    u64 y[2] = {static_cast<u64>(b), static_cast<u64>(b >> 64)};
    u64 limbs[4] = {0, 0, 0, 0};
    for (int i = 0; i < 2; ++i) {
        u128 carry = 0;
        for (int j = 0; j < 2; ++j) {
            u128 t = static_cast<u128>(x[i]) * y[j] + limbs[i + j] + carry;
            limbs[i + j] = static_cast<u64>(t);
            carry = t >> 64;
        }
        limbs[i + 2] = static_cast<u64>(carry);
    }
    int exponent = exponent_ + other.exponent_;
    auto fits = [&] {
        return limbs[3] == 0 && limbs[2] == 0 &&
               ((static_cast<u128>(limbs[1]) << 64) | limbs[0]) < static_cast<u128>(kLimit);
    };
    // Keep the 38 most significant digits; the last digit dropped decides the rounding.
    int lastDropped = 0;
    while (!fits()) {
        u128 rem = 0;
        for (int i = 3; i >= 0; --i) {
            u128 cur = (rem << 64) | limbs[i];
            limbs[i] = static_cast<u64>(cur / 10);
            rem = cur % 10;
        }
        lastDropped = static_cast<int>(rem);
        ++exponent;
    }
    i128 product = static_cast<i128>((static_cast<u128>(limbs[1]) << 64) | limbs[0]);
    if (lastDropped >= 5) product += 1;
    if (exponent > kMaxExponent + kMaxDigits) return notANumber();
    return make(negative ? -product : product, exponent);
}

DecimalNumber DecimalNumber::rounding(int scale, RoundingMode mode) const {
    if (nan_) return *this;
    int target = -scale;
    if (exponent_ >= target) return *this;
    return make(dropDigits(mantissa_, target - exponent_, mode), target);
}

std::string DecimalNumber::string() const {
    if (nan_) return "NaN";
    if (mantissa_ == 0) return "0";
    std::string digits = digitsOf(mantissa_);
    std::string out = mantissa_ < 0 ? "-" : "";
    if (exponent_ >= 0) {
        out += digits;
        out.append(static_cast<std::size_t>(exponent_), '0');
        return out;
    }
    auto fraction = static_cast<std::size_t>(-exponent_);
    if (digits.size() <= fraction) {
        out += "0.";
        out.append(fraction - digits.size(), '0');
        out += digits;
    } else {
        out += digits.substr(0, digits.size() - fraction);
        out += '.';
        out += digits.substr(digits.size() - fraction);
    }
    return out;
}

double DecimalNumber::doubleValue() const {
    if (nan_) return std::numeric_limits<double>::quiet_NaN();
    return std::strtod(string().c_str(), nullptr);
}

std::int64_t DecimalNumber::int64Value() const {
    if (nan_) return 0;
    i128 whole = mantissa_;
    if (exponent_ < 0) {
        whole = -exponent_ > kMaxDigits ? 0 : mantissa_ / pow10(-exponent_);
    } else {
        for (int i = 0; i < exponent_ && absolute(whole) < kLimit; ++i) whole *= 10;
    }
    if (whole > std::numeric_limits<std::int64_t>::max()) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (whole < std::numeric_limits<std::int64_t>::min()) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(whole);
}

int DecimalNumber::compare(const DecimalNumber& other) const {
    if (nan_ || other.nan_) return nan_ == other.nan_ ? 0 : (nan_ ? -1 : 1);
    DecimalNumber difference = subtracting(other);
    if (difference.isZero()) {
        // Precision may have hidden a tiny difference between far-apart exponents.
        if (mantissa_ == other.mantissa_ && exponent_ == other.exponent_) return 0;
        if ((mantissa_ < 0) != (other.mantissa_ < 0)) return mantissa_ < 0 ? -1 : 1;
        return 0;
    }
    return difference.isNegative() ? -1 : 1;
}

}  // namespace platform
