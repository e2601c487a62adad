#include "platform/foundation/NumberFormatter.h"

#include <unicode/numberformatter.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/foundation/DecimalNumber.h"
#include "platform/foundation/Value.h"

namespace platform {

namespace {

std::mutex& localeMutex() {
    static std::mutex m;
    return m;
}

std::string& currentLocaleStorage() {
    static std::string locale = "zh_CN";
    return locale;
}

UNumberFormatRoundingMode icuMode(NumberFormatter::RoundingMode mode) {
    switch (mode) {
        case NumberFormatter::RoundingMode::Ceiling:
            return UNUM_ROUND_CEILING;
        case NumberFormatter::RoundingMode::Floor:
            return UNUM_ROUND_FLOOR;
        case NumberFormatter::RoundingMode::Down:
            return UNUM_ROUND_DOWN;
        case NumberFormatter::RoundingMode::Up:
            return UNUM_ROUND_UP;
        case NumberFormatter::RoundingMode::HalfEven:
            return UNUM_ROUND_HALFEVEN;
        case NumberFormatter::RoundingMode::HalfDown:
            return UNUM_ROUND_HALFDOWN;
        case NumberFormatter::RoundingMode::HalfUp:
            return UNUM_ROUND_HALFUP;
    }
    return UNUM_ROUND_HALFEVEN;
}

}  // namespace

struct NumberFormatter::Impl {
    std::mutex mutex;
    Style style = Style::None;
    int minFraction = 0;
    int maxFraction = 0;
    RoundingMode rounding = RoundingMode::HalfEven;
    std::string locale;

    icu::number::LocalizedNumberFormatter build() const {
        std::string id = locale.empty() ? NumberFormatter::currentLocale() : locale;
        int lo = std::clamp(minFraction, 0, 999);
        int hi = std::clamp(std::max(maxFraction, lo), 0, 999);
        return icu::number::NumberFormatter::withLocale(icu::Locale(id.c_str()))
            .precision(icu::number::Precision::minMaxFraction(lo, hi))
            .roundingMode(icuMode(rounding))
            .grouping(style == Style::Decimal ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF);
    }

    template <class F>
    std::string run(F&& formatWith) {
        std::lock_guard lock(mutex);
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString text = formatWith(build(), status).toString(status);
        if (U_FAILURE(status)) return {};
        std::string out;
        text.toUTF8String(out);
        return out;
    }
};

NumberFormatter::NumberFormatter() : impl_(std::make_unique<Impl>()) {}
NumberFormatter::~NumberFormatter() = default;

void NumberFormatter::setNumberStyle(Style style) {
    std::lock_guard lock(impl_->mutex);
    impl_->style = style;
    if (style == Style::Decimal) impl_->maxFraction = std::max(impl_->maxFraction, 3);
}

void NumberFormatter::setMinimumFractionDigits(int digits) {
    std::lock_guard lock(impl_->mutex);
    impl_->minFraction = std::max(0, digits);
    impl_->maxFraction = std::max(impl_->maxFraction, impl_->minFraction);
}

void NumberFormatter::setMaximumFractionDigits(int digits) {
    std::lock_guard lock(impl_->mutex);
    impl_->maxFraction = std::max(0, digits);
    impl_->minFraction = std::min(impl_->minFraction, impl_->maxFraction);
}

void NumberFormatter::setRoundingMode(RoundingMode mode) {
    std::lock_guard lock(impl_->mutex);
    impl_->rounding = mode;
}

void NumberFormatter::setLocale(std::string_view locale) {
    std::lock_guard lock(impl_->mutex);
    impl_->locale = std::string(locale);
}

int NumberFormatter::minimumFractionDigits() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->minFraction;
}

int NumberFormatter::maximumFractionDigits() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->maxFraction;
}

std::string NumberFormatter::format(double value) const {
    return impl_->run([value](const icu::number::LocalizedNumberFormatter& f, UErrorCode& s) {
        return f.formatDouble(value, s);
    });
}

std::string NumberFormatter::format(std::int64_t value) const {
    return impl_->run([value](const icu::number::LocalizedNumberFormatter& f, UErrorCode& s) {
        return f.formatInt(value, s);
    });
}

std::string NumberFormatter::format(const DecimalNumber& value) const {
    if (value.isNaN()) return format(std::nan(""));
    std::string digits = value.string();
    return impl_->run([&digits](const icu::number::LocalizedNumberFormatter& f, UErrorCode& s) {
        return f.formatDecimal(icu::StringPiece(digits.data(), static_cast<int32_t>(digits.size())),
                               s);
    });
}

std::string NumberFormatter::format(const Value& value) const {
    if (value.isDouble()) return format(value.doubleValue());
    if (value.isInteger() || value.isBool()) return format(value.intValue());
    if (value.isString()) return format(DecimalNumber::fromDouble(value.doubleValue()));
    return format(std::int64_t{0});
}

std::string NumberFormatter::currentLocale() {
    std::lock_guard lock(localeMutex());
    return currentLocaleStorage();
}

void NumberFormatter::setCurrentLocale(std::string locale) {
    std::lock_guard lock(localeMutex());
    currentLocaleStorage() = std::move(locale);
}

}  // namespace platform
