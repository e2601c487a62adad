#pragma once
// Calendar: the Gregorian calendar in one time zone, for the date arithmetic the system does
// (the fields of a date, the start of its day, whole days between dates, a date from fields).
// The zone is named as for DateFormatter; the empty name is the local zone, followed when
// setLocalTimeZone changes it. Arithmetic honours daylight saving: adding a day keeps the wall
// clock time, and a day may be 23 or 25 hours long. Calls on one Calendar are serialised, so it
// may be shared between threads.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace platform {

struct DateComponents {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 0;     // 1 Sunday to 7 Saturday; ignored when making a date
    int weekOfYear = 0;  // ignored when making a date
    friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

// Whole units between two dates: days, then the hours, minutes and seconds that remain.
// All are negative (or zero) when the second date is earlier.
struct DateDifference {
    int days = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    friend bool operator==(const DateDifference&, const DateDifference&) = default;
};

class Calendar {
  public:
    // An unknown zone name gives an invalid calendar (isValid() false) that works on UTC.
    explicit Calendar(std::string_view timeZone = {});
    ~Calendar();
    Calendar(Calendar&&) noexcept;
    Calendar& operator=(Calendar&&) noexcept;
    Calendar(const Calendar&) = delete;
    Calendar& operator=(const Calendar&) = delete;

    bool isValid() const;
    std::string timeZone() const;

    DateComponents components(Date date) const;
    // Midnight at the start of the date's day (the first moment of the day where a zone skips
    // midnight).
    Date startOfDay(Date date) const;
    // Year, month, day, hour, minute and second in the calendar's zone. Out-of-range fields
    // carry over (month 13 is January of the next year, day 0 the last of the month before).
    // nullopt only for fields the calendar cannot represent.
    std::optional<Date> date(const DateComponents& components) const;
    Date addingDays(Date date, int days) const;
    DateDifference difference(Date from, Date to) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
