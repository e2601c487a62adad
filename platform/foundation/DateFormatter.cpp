#include "platform/foundation/DateFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cmath>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/foundation/TimeZones.h"

namespace platform {

namespace {

constexpr const char* kDefaultLocale = "en_US_POSIX";

icu::UnicodeString fromUTF8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

icu::Locale makeLocale(const std::string& id) {
    if (id.empty()) return icu::Locale(kDefaultLocale);
    // BCP 47 tags ("en-US", "zh-Hans-CN") and ICU identifiers ("zh_CN") are both in use.
    if (id.find('-') != std::string::npos && id.find('_') == std::string::npos) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale tagged = icu::Locale::forLanguageTag(id, status);
        if (U_SUCCESS(status) && !tagged.isBogus()) return tagged;
    }
    return icu::Locale(id.c_str());
}

// Built ICU formatters let go by the formatters that used them, by their settings: building
// one reads the locale's data and costs far more than a date's formatting, and the same few
// patterns are made again and again (a label's time, a log line's stamp). Each one in the pool
// belongs to nobody; a formatter takes it out and is then its only user.
class FormatterPool {
  public:
    struct Entry {
        std::unique_ptr<icu::SimpleDateFormat> icu;
        std::uint64_t localGeneration = 0;
    };
    static FormatterPool& shared() {
        // Never destroyed: formatters held by other static objects return theirs at exit.
        static FormatterPool* pool = new FormatterPool;
        return *pool;
    }
    std::optional<Entry> take(const std::string& key) {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(key);
        if (it == entries_.end() || it->second.empty()) return std::nullopt;
        Entry entry = std::move(it->second.back());
        it->second.pop_back();
        return entry;
    }
    void give(const std::string& key, Entry entry) {
        if (!entry.icu) return;
        std::lock_guard lock(mutex_);
        if (entries_.size() >= kKeys && !entries_.count(key)) entries_.clear();
        auto& list = entries_[key];
        if (list.size() < kPerKey) list.push_back(std::move(entry));
    }

  private:
    static constexpr std::size_t kKeys = 64;
    static constexpr std::size_t kPerKey = 4;
    std::mutex mutex_;
    std::unordered_map<std::string, std::vector<Entry>> entries_;
};

}  // namespace

struct DateFormatter::Impl {
    mutable std::mutex mutex;
    std::string pattern;
    std::string zone;  // empty: the local zone
    std::string locale;
    // Built lazily from the three settings above; dropped whenever one of them changes.
    mutable std::unique_ptr<icu::SimpleDateFormat> icu;
    mutable bool built = false;
    mutable std::uint64_t localGeneration = 0;
    // The settings `icu` was built for.
    mutable std::string builtKey;

    ~Impl() { release(); }

    std::string key() const { return pattern + '\x1f' + locale + '\x1f' + zone; }

    // The built formatter goes back to the pool for the next formatter of its settings.
    void release() const {
        if (icu) FormatterPool::shared().give(builtKey, {std::move(icu), localGeneration});
        icu.reset();
    }

    void invalidate() {
        release();
        built = false;
    }

    icu::TimeZone* makeZone() const {
        if (zone.empty()) return icu::TimeZone::createDefault();
        return icu::TimeZone::createTimeZone(fromUTF8(zone));
    }

    // The ICU formatter for the current settings, or null for an empty or invalid pattern.
    icu::SimpleDateFormat* formatter() const {
        if (built && zone.empty() && localGeneration != localTimeZoneGeneration()) {
            localGeneration = localTimeZoneGeneration();
            if (icu) icu->adoptTimeZone(makeZone());
        }
        if (built) return icu.get();
        built = true;
        localGeneration = localTimeZoneGeneration();
        if (pattern.empty()) return nullptr;
        builtKey = key();
        if (auto pooled = FormatterPool::shared().take(builtKey)) {
            icu = std::move(pooled->icu);
            // Built while another zone was the local one.
            if (zone.empty() && pooled->localGeneration != localGeneration)
                icu->adoptTimeZone(makeZone());
            return icu.get();
        }
        UErrorCode status = U_ZERO_ERROR;
        auto f =
            std::make_unique<icu::SimpleDateFormat>(fromUTF8(pattern), makeLocale(locale), status);
        if (U_FAILURE(status)) return nullptr;
        f->adoptTimeZone(makeZone());
        // Strict parsing: the calendar refuses out-of-range fields and the text must follow
        // the pattern literally.
        f->setLenient(false);
        f->setBooleanAttribute(UDAT_PARSE_ALLOW_WHITESPACE, false, status);
        f->setBooleanAttribute(UDAT_PARSE_ALLOW_NUMERIC, false, status);
        f->setBooleanAttribute(UDAT_PARSE_PARTIAL_LITERAL_MATCH, false, status);
        f->setBooleanAttribute(UDAT_PARSE_MULTIPLE_PATTERNS_FOR_MATCH, false, status);
        if (U_FAILURE(status)) return nullptr;
        icu = std::move(f);
        return icu.get();
    }
};

DateFormatter::DateFormatter() : impl_(std::make_unique<Impl>()) {}

DateFormatter::DateFormatter(std::string pattern, std::string_view timeZone,
                             std::string_view locale)
    : impl_(std::make_unique<Impl>()) {
    impl_->pattern = std::move(pattern);
    setTimeZone(timeZone);
    impl_->locale = std::string(locale);
}

DateFormatter::~DateFormatter() = default;
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

void DateFormatter::setPattern(std::string pattern) {
    std::lock_guard lock(impl_->mutex);
    if (pattern == impl_->pattern) return;
    impl_->pattern = std::move(pattern);
    impl_->invalidate();
}

std::string DateFormatter::shortStylePattern(ShortStyle style, std::string_view locale) {
    const icu::Locale where = makeLocale(std::string(locale));
    std::unique_ptr<icu::DateFormat> styled(
        style == ShortStyle::Date ? icu::DateFormat::createDateInstance(icu::DateFormat::kShort, where)
                                  : icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, where));
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(styled.get());
    if (!simple) return {};
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    std::string out;
    pattern.toUTF8String(out);
    return out;
}

std::string DateFormatter::pattern() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->pattern;
}

bool DateFormatter::setTimeZone(std::string_view name) {
    std::string id;
    if (!name.empty()) {
        auto resolved = resolveTimeZone(name);
        if (!resolved) return false;
        id = std::move(*resolved);
    }
    std::lock_guard lock(impl_->mutex);
    if (id == impl_->zone) return true;
    impl_->zone = std::move(id);
    impl_->invalidate();
    return true;
}

std::string DateFormatter::timeZone() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->zone.empty() ? localTimeZone() : impl_->zone;
}

bool DateFormatter::followsLocalTimeZone() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->zone.empty();
}

void DateFormatter::setLocale(std::string_view locale) {
    std::lock_guard lock(impl_->mutex);
    if (locale == impl_->locale) return;
    impl_->locale = std::string(locale);
    impl_->invalidate();
}

std::string DateFormatter::locale() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->locale.empty() ? kDefaultLocale : impl_->locale;
}

std::string DateFormatter::format(Date date) const {
    if (!std::isfinite(date.secondsSince1970)) return {};
    std::lock_guard lock(impl_->mutex);
    icu::SimpleDateFormat* f = impl_->formatter();
    if (!f) return {};
    // Milliseconds, floored as the calendar does, after absorbing the binary representation
    // error of a decimal fraction (x.123 seconds must show .123, not .122).
    UDate millis = std::floor(date.secondsSince1970 * 1000.0 + 1e-3);
    icu::UnicodeString out;
    UErrorCode status = U_ZERO_ERROR;
    // A pattern letter ICU does not know is an error, not a silently shortened text.
    f->format(millis, out, nullptr, status);
    if (U_FAILURE(status)) return {};
    std::string text;
    out.toUTF8String(text);
    return text;
}

std::optional<Date> DateFormatter::parse(std::string_view text) const {
    if (text.empty()) return std::nullopt;
    std::lock_guard lock(impl_->mutex);
    icu::SimpleDateFormat* f = impl_->formatter();
    if (!f) return std::nullopt;
    icu::UnicodeString u = fromUTF8(text);
    // ICU passes over white space in front of any field, even when strict; a text that starts
    // with white space its pattern does not have is not a match.
    if (u_isUWhiteSpace(u.char32At(0)) && !u_isUWhiteSpace(fromUTF8(impl_->pattern).char32At(0)))
        return std::nullopt;
    icu::ParsePosition pos(0);
    UDate millis = f->parse(u, pos);
    if (pos.getErrorIndex() >= 0 || pos.getIndex() != u.length()) return std::nullopt;
    return Date{millis / 1000.0};
}

}  // namespace platform
