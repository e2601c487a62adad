#include "platform/foundation/Calendar.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <climits>
#include <cmath>
#include <mutex>

#include "platform/foundation/TimeZones.h"

namespace platform {

namespace {

UDate toMillis(Date date) { return std::floor(date.secondsSince1970 * 1000.0 + 1e-3); }

}  // namespace

struct Calendar::Impl {
    std::mutex mutex;
    bool valid = true;
    std::string zone;  // empty: the local zone
    std::unique_ptr<icu::GregorianCalendar> icu;
    std::uint64_t localGeneration = 0;

    icu::Calendar& calendar() {
        if (zone.empty() && localGeneration != localTimeZoneGeneration()) {
            localGeneration = localTimeZoneGeneration();
            icu->adoptTimeZone(icu::TimeZone::createDefault());
        }
        return *icu;
    }
};

Calendar::Calendar(std::string_view timeZone) : impl_(std::make_unique<Impl>()) {
    icu::TimeZone* zone = nullptr;
    if (timeZone.empty()) {
        impl_->localGeneration = localTimeZoneGeneration();
        zone = icu::TimeZone::createDefault();
    } else if (auto id = resolveTimeZone(timeZone)) {
        impl_->zone = *id;
        zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*id));
    } else {
        impl_->valid = false;
        impl_->zone = "UTC";
        zone = icu::TimeZone::createTimeZone(UNICODE_STRING_SIMPLE("UTC"));
    }
    UErrorCode status = U_ZERO_ERROR;
    impl_->icu = std::make_unique<icu::GregorianCalendar>(zone, status);
    if (U_FAILURE(status)) {
        // Only an allocation failure gets here; fall back to a calendar that always works.
        status = U_ZERO_ERROR;
        impl_->valid = false;
        impl_->icu = std::make_unique<icu::GregorianCalendar>(status);
    }
    // Sunday-first weeks, with week 1 holding 1 January, as the platform's Gregorian calendar
    // counts them for Chinese and US users alike.
    impl_->icu->setFirstDayOfWeek(UCAL_SUNDAY);
    impl_->icu->setMinimalDaysInFirstWeek(1);
}

Calendar::~Calendar() = default;
Calendar::Calendar(Calendar&&) noexcept = default;
Calendar& Calendar::operator=(Calendar&&) noexcept = default;

bool Calendar::isValid() const { return impl_->valid; }

std::string Calendar::timeZone() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->zone.empty() ? localTimeZone() : impl_->zone;
}

DateComponents Calendar::components(Date date) const {
    std::lock_guard lock(impl_->mutex);
    icu::Calendar& cal = impl_->calendar();
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(toMillis(date), status);
    DateComponents c;
    c.year = cal.get(UCAL_EXTENDED_YEAR, status);
    c.month = cal.get(UCAL_MONTH, status) + 1;
    c.day = cal.get(UCAL_DATE, status);
    c.hour = cal.get(UCAL_HOUR_OF_DAY, status);
    c.minute = cal.get(UCAL_MINUTE, status);
    c.second = cal.get(UCAL_SECOND, status);
    c.weekday = cal.get(UCAL_DAY_OF_WEEK, status);
    c.weekOfYear = cal.get(UCAL_WEEK_OF_YEAR, status);
    if (U_FAILURE(status)) return {};
    return c;
}

Date Calendar::startOfDay(Date date) const {
    std::lock_guard lock(impl_->mutex);
    icu::Calendar& cal = impl_->calendar();
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(toMillis(date), status);
    int year = cal.get(UCAL_EXTENDED_YEAR, status);
    int dayOfYear = cal.get(UCAL_DAY_OF_YEAR, status);
    cal.clear();
    cal.set(UCAL_EXTENDED_YEAR, year);
    cal.set(UCAL_DAY_OF_YEAR, dayOfYear);
    // A zone whose clocks jump over midnight starts that day at the first wall time that
    // exists; ICU's default resolution moves a skipped time forward by the gap, as wanted.
    UDate start = cal.getTime(status);
    if (U_FAILURE(status)) return date;
    return Date{start / 1000.0};
}

std::optional<Date> Calendar::date(const DateComponents& c) const {
    std::lock_guard lock(impl_->mutex);
    icu::Calendar& cal = impl_->calendar();
    cal.clear();
    cal.setLenient(true);
    cal.set(UCAL_EXTENDED_YEAR, c.year);
    cal.set(UCAL_MONTH, c.month - 1);
    cal.set(UCAL_DATE, c.day);
    cal.set(UCAL_HOUR_OF_DAY, c.hour);
    cal.set(UCAL_MINUTE, c.minute);
    cal.set(UCAL_SECOND, c.second);
    UErrorCode status = U_ZERO_ERROR;
    UDate millis = cal.getTime(status);
    if (U_FAILURE(status) || !std::isfinite(millis)) return std::nullopt;
    return Date{millis / 1000.0};
}

Date Calendar::addingDays(Date date, int days) const {
    std::lock_guard lock(impl_->mutex);
    icu::Calendar& cal = impl_->calendar();
    UErrorCode status = U_ZERO_ERROR;
    UDate millis = toMillis(date);
    cal.setTime(millis, status);
    cal.add(UCAL_DATE, days, status);
    UDate moved = cal.getTime(status);
    if (U_FAILURE(status)) return date;
    // Keep the fraction of a millisecond the calendar cannot hold.
    return Date{date.secondsSince1970 + (moved - millis) / 1000.0};
}

DateDifference Calendar::difference(Date from, Date to) const {
    std::lock_guard lock(impl_->mutex);
    icu::Calendar& cal = impl_->calendar();
    UErrorCode status = U_ZERO_ERROR;
    cal.setTime(toMillis(from), status);
    UDate target = toMillis(to);
    // fieldDifference moves the calendar forward by the units it counts, so each smaller unit
    // measures what the larger ones left over.
    DateDifference d;
    d.days = cal.fieldDifference(target, UCAL_DATE, status);
    d.hours = cal.fieldDifference(target, UCAL_HOUR_OF_DAY, status);
    d.minutes = cal.fieldDifference(target, UCAL_MINUTE, status);
    d.seconds = cal.fieldDifference(target, UCAL_SECOND, status);
    if (U_FAILURE(status)) return {};
    return d;
}

}  // namespace platform
