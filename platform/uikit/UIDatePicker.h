#pragma once
// UIDatePicker: a date and/or time chooser. A user's pick (pickDate) is kept within the
// minimum and maximum dates and sends ValueChanged; setting the date from code does not.

#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIControl.h"

namespace platform::ui {

enum class UIDatePickerMode { Time = 0, Date, DateAndTime, CountDownTimer };

class UIDatePicker : public UIControl {
  public:
    UIDatePicker();
    explicit UIDatePicker(const Rect& frame);

    Date date() const { return date_; }
    void setDate(Date date, bool animated = false);
    UIDatePickerMode datePickerMode() const { return mode_; }
    void setDatePickerMode(UIDatePickerMode m) { mode_ = m; }
    const std::optional<Date>& minimumDate() const { return min_; }
    void setMinimumDate(std::optional<Date> d);
    const std::optional<Date>& maximumDate() const { return max_; }
    void setMaximumDate(std::optional<Date> d);
    int minuteInterval() const { return minuteInterval_; }
    void setMinuteInterval(int m) { minuteInterval_ = m; }
    const std::string& locale() const { return locale_; }
    void setLocale(std::string l) { locale_ = std::move(l); }
    const std::string& timeZone() const { return timeZone_; }
    void setTimeZone(std::string tz) { timeZone_ = std::move(tz); }
    double countDownDuration() const { return countDown_; }
    void setCountDownDuration(double s) { countDown_ = s; }

    // A user turning the wheels to the date.
    void pickDate(Date date);

    Size sizeThatFits(const Size& size) const override { return {size.width, 216}; }

  private:
    Date clamp(Date d) const;

    Date date_;
    UIDatePickerMode mode_ = UIDatePickerMode::DateAndTime;
    std::optional<Date> min_;
    std::optional<Date> max_;
    int minuteInterval_ = 1;
    std::string locale_;
    std::string timeZone_;
    double countDown_ = 0;
};

}  // namespace platform::ui
