#pragma once
// The app's fixed date patterns, always in China time ("Asia/Shanghai"). One formatter per
// family and pattern type, made on first use and kept for the run; type 0 is the plain
// pattern, type 1 the Chinese one, any other type a formatter without a pattern (it formats
// every date as "" and parses nothing). Meant for the main thread.
//
//   family                      type 0                  type 1
//   date                        yyyy-MM-dd              yyyy年MM月dd日
//   date without year           MM-dd                   MM月dd日
//   date and time               yyyy/MM/dd HH:mm:ss     yyyy年MM月dd日 HH:mm:ss
//   date and time to the minute yyyy-MM-dd HH:mm        yyyy年MM月dd日 HH:mm

namespace platform {
class DateFormatter;
}

namespace application {

class NSDateFormatterUtils {
  public:
    static platform::DateFormatter& defaultsDateFormatter();
    static platform::DateFormatter& defaultsDateWipeYearFormatter();
    static platform::DateFormatter& defaultsDateTimeFormatter();
    static platform::DateFormatter& defaultsDateTimeEndByMiniuteFormatter();
    static platform::DateFormatter& defaultsDateFormatterWithType(int type);
    static platform::DateFormatter& defaultsDateWipeYearFormatterWithType(int type);
    static platform::DateFormatter& defaultsDateTimeFormatterWithType(int type);
    static platform::DateFormatter& defaultsDateTimeEndByMiniuteFormatterWithType(int type);
};

}  // namespace application
