#pragma once
// TpvCommonUtils: the framework's helpers for everything that is not a view: the device and
// its screen, the two UI fonts that differ by OS version, the app language and its text
// bundle, dates and Unix times, the user-defaults store, the cache folder and the zipping of a
// log file. Class of static functions; the only state is the current language bundle.
//
// Threads: main thread, except that documentsDirectory, deviceModel, currentOSVersion,
// currentHourTime, convertToUnixTS and saveToZipFile are also called from the log uploader's
// thread; those keep no shared state.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {
class Bundle;
class SelectorTarget;
namespace ui {
enum class UIInterfaceOrientation;
}
namespace graphics {
class Font;
class Image;
struct Size;
enum class LineBreakMode;
}  // namespace graphics
}  // namespace platform

namespace platform::ui {
class UINavigationController;
}

namespace tpvlib {

class TpvWebViewController;

class TpvCommonUtils {
  public:
    // ---- In-app browser (TpvCommonUtilsWeb.cpp) ----
    // Each opener makes a TpvWebViewController with its flags (remote or local), gives it the
    // address and the title, and presents it from the parent inside a new navigation
    // controller, animated. The home-button flag is not used.
    using ParentNav = std::shared_ptr<platform::ui::UINavigationController>;
    static std::shared_ptr<TpvWebViewController> openWebView(
        const ParentNav& parent, const std::string& title, const std::string& url,
        bool needCloseButton, bool needNavigation, bool needHomeButton);
    static std::shared_ptr<TpvWebViewController> openWebView(
        const ParentNav& parent, const std::string& title, const std::string& url,
        bool needCloseButton, bool needNavigation, bool blockViewWhenLoading, bool needHomeButton);
    static std::shared_ptr<TpvWebViewController> openLocalWebView(
        const ParentNav& parent, const std::string& title, const std::string& path,
        bool needCloseButton, bool needNavigation, bool needHomeButton);
    static std::shared_ptr<TpvWebViewController> openLocalWebView(
        const ParentNav& parent, const std::string& title, const std::string& path,
        bool needCloseButton, bool needNavigation, bool blockViewWhenLoading, bool needHomeButton);
    static void presentWebViewController(const std::shared_ptr<TpvWebViewController>& screen,
                                         const ParentNav& parent);
    // Deletes every cookie the web views share.
    static void clearWebViewCookies();

    // User-defaults key of the chosen language code (1 English, 2 Chinese).
    static constexpr const char* kLanguageKey = "SYSTEM_LANGUAGE_LOCAL_KEY";

    // ---- Photos and thumbnails (TpvCommonUtilsImage.cpp) ----
    // Every operation returns a new image (or its argument unchanged where said) and keeps no
    // state. A missing image gives a missing image (or false).
    using ImageRef = std::shared_ptr<const platform::graphics::Image>;
    // Photo effects: 1 grayscale, 2 sepia; any other type gives the image itself.
    static constexpr int kEffectGrayscale = 1;
    static constexpr int kEffectSepia = 2;
    // The image picker's source type of the camera; any other value is the photo library.
    static constexpr int kSourceCamera = 1;

    static ImageRef effectedImageWithType(int type, const ImageRef& image);
    static ImageRef effectedImageWithFilterType(int type, const ImageRef& image);
    // The classic sepia matrix on the three bytes R, G, B at the offset (each result cut to
    // 0-255); nothing happens when the three bytes are not all inside the buffer.
    static void filterClassic(std::uint8_t* pixelBuffer, std::size_t bufferSize, std::size_t offset,
                              const void* context = nullptr);
    // 1 wider than high, 2 higher than wide, 3 square (as shown); 0 for no image.
    static int imageOrientationType(const ImageRef& image);
    // Whether a picked photo must be redrawn before upload on this device model; `targetSize`
    // (the photo's own size on entry) becomes the model's limit when the photo exceeds it.
    static bool needBeScaledSize(const ImageRef& image, platform::graphics::Size& targetSize,
                                 int sourceType);
    // The photo at its target size and turned upright (the image itself when nothing is to do).
    static ImageRef scaleAndRotateImage(const ImageRef& image, int sourceType);
    // The photo at its target size, its pixels not turned (it keeps its orientation).
    static ImageRef scaleImage(const ImageRef& image, int sourceType);
    // The image drawn at width x height (points, as shown) into a square of side minLength at
    // the screen's scale: the top-left square of the drawn image.
    static ImageRef resizeImage(const ImageRef& image, double width, double height,
                                double minLength);
    // Square: drawn at length x length. Otherwise the shorter side scaled to the length and the
    // top-left length square kept; an image not larger than the length is returned as it is.
    static ImageRef resizeImage(const ImageRef& image, double length, bool square);
    static ImageRef cutPartImage(const ImageRef& image, double width, double height, bool square);
    static ImageRef cutPartImage(const ImageRef& image, double width, double height);
    // The middle band of the bitmap with the shape width : height (full width or full height).
    static ImageRef cutMiddlePartImage(const ImageRef& image, double width, double height);
    // The centre of the bitmap with the aspect ratio of the size.
    static ImageRef cutCenterPartImage(const ImageRef& image, const platform::graphics::Size& size);

    // ---- Device and screen ----
    static std::string documentsDirectory();
    // Fills TpvSystemInfoManager's device, system, softName, version and releaseChannelType.
    static void parserDeviceSystemInfo();
    // The status bar's interface orientation.
    static platform::ui::UIInterfaceOrientation currentOrientation();
    // True unless the orientation is one of the two portrait ones.
    static bool currentOrientationIsLandscape();
    // The marketing model name ("iPhone 4S", "iPhone 5C", "iPod touch 4G").
    static std::string deviceModel();
    // True only for the iPhone 5, 5S and 5C names.
    static bool screenHeightIs4Inch();
    // The OS version text's leading number (7.0 for "7.0.4").
    static float currentOSVersion();
    // True unless the system version text held by TpvSystemInfoManager begins with "5".
    static bool getDeviceAndOSInfo();

    // ---- Fonts and text size ----
    static platform::graphics::Font boldFontWithSize(double size);
    static platform::graphics::Font fontWithSize(double size);
    static std::string systemFontName();
    // Size of the text on one line; a missing text measures (0, 0).
    static platform::graphics::Size sizeForText(const std::optional<std::string>& text,
                                                const platform::graphics::Font& font);
    // Size of the text laid out within `constraint` with the line-break mode.
    static platform::graphics::Size sizeForText(const std::optional<std::string>& text,
                                                const platform::graphics::Font& font,
                                                platform::graphics::Size constraint,
                                                platform::graphics::LineBreakMode mode);

    // ---- Language ----
    // The current language code held by TpvSystemInfoManager.
    static std::int32_t currentLanguage();
    // Makes "<description>.lproj" ("zh" means "zh-Hans") the current bundle (none when the
    // folder is missing) and stores the current code in the user defaults.
    static void setLanguage(std::string_view description);
    // The current language bundle; nullptr before any language is applied.
    static std::shared_ptr<platform::Bundle> getBundle();
    // Re-applies the stored choice: code 1 stays English, anything else becomes Chinese.
    static void getDBLanguage();
    // First start: English when the device's first preferred language contains "en".
    static void getLocalLanguage();
    // Applies the first entry of the user defaults' "AppleLanguages" list.
    static void resetCurrentAppLanguage();
    // Drops the current bundle (tests, and a fresh start).
    static void clearLanguageBundle();

    // ---- Operation by name ----
    // Runs the target's operation of that name when there is a target, the name is not empty
    // and the target has such an operation; otherwise nothing.
    static void checkAndExecuteSelectorWithName(std::string_view name,
                                                platform::SelectorTarget* target);

    // ---- Dates and timestamps ----
    // Now as "yyyy-MM-dd HH" in the device's time zone: the hour key of the debug log.
    static std::string currentHourTime();
    static std::string currentHourMinSecondTime();
    static platform::Date convertDateTimeFromUnixTS(double seconds);
    static double convertToUnixTS(platform::Date date);
    // "2 days ago" and the like, by the text pool's unit keys; "" for a missing date.
    static std::string getElapsedTime(std::optional<platform::Date> date);
    static platform::Date getOffsetDateTime(platform::Date date, int days);
    // Whole days from the date to now (negative for a future date); 0 for a missing date.
    static int getElapsedDayCount(std::optional<platform::Date> date);
    static std::string datetimeWithFormat(const std::string& pattern, platform::Date date);
    static std::string simpleFormatDate(platform::Date date, bool secondAccuracy);
    static std::string simpleFormatDateWithYear(platform::Date date, bool secondAccuracy);
    // Today 08:00 local time (the start of tomorrow less 16 hours).
    static platform::Date getTodayMidnight();
    // "yyyy-MM-dd HH:mm:ss" read in China time; nullopt when the text does not match.
    static std::optional<platform::Date> NSStringDateToNSDate(std::string_view text);

    // ---- User defaults (each write is flushed at once) ----
    static void saveIntegerValueToLocal(std::int64_t value, std::string_view key);
    static void saveLongLongIntegerValueToLocal(std::int64_t value, std::string_view key);
    static void saveBoolValueToLocal(bool value, std::string_view key);
    static void saveStringValueToLocal(const platform::Value& value, std::string_view key);
    static std::int32_t fetchIntegerValueFromLocal(std::string_view key);
    static std::int64_t fetchLonglongIntegerValueFromLocal(std::string_view key);
    static bool fetchBoolValueFromLocal(std::string_view key);
    static platform::Value fetchStringValueFromLocal(std::string_view key);
    static void removeLocalInfoValueForKey(std::string_view key);

    // ---- Cache folder and files ----
    // Documents/cache, created when missing; nullopt when it can be neither found nor made.
    static std::optional<std::string> cacheNamedDirectory();
    // Names are plain names inside the cache folder; one that would leave it is refused.
    static std::optional<platform::Bytes> readLocalFile(std::string_view name);
    static bool saveLocalFile(const platform::Bytes& data, std::string_view name);
    // True when the file or folder did not exist or was removed.
    static bool deleteCacheNamedDirectoryWithFileName(std::string_view name);
    // Writes <folder>/<baseName>.zip with the one entry <baseName>.log holding the file's
    // bytes, dated with the file's creation time, compressed at level 9.
    static bool saveToZipFile(const std::string& filePath, const std::string& folder,
                              const std::string& baseName);

    // ---- Request URLs, server text, links and digests (TpvCommonUtilsText.cpp) ----
    // Host URL + "/phone_controller" + the parameter text (which starts with its "?query"),
    // then "&session=" when a session id is held and "&lang=" with the language; the whole is
    // escaped for a URL. A missing parameter gives the escaped base alone.
    static std::string assembleUrl(const std::optional<std::string>& param);
    // Host URL + "/phone_controller" + the parameter text, not escaped.
    static std::string assembleRequestUrl(std::string_view param);
    // Host URL + "/phone_controller?action=<action>&strxml=<query-encoded XML>".
    static std::string assembleXmlRequestUrl(std::string_view action, std::string_view xml);
    // Everything but letters, digits and "-._~" percent-encoded: safe as one query value.
    static std::string stringByURLEncodingStringParameter(std::string_view text);
    // The URL with the content of its one <session_id> element replaced; nullopt when the URL
    // has no such element or more than one opening tag.
    static std::optional<std::string> replaceWithNewSessionId(std::string_view newSessionId,
                                                              std::string_view url);
    // The CR LF multipart field text of the dictionary's string fields, in its key order,
    // without the closing boundary line (the facades append it).
    static std::string convertParaToHttpBodyStr(const platform::Value& fields);
    // Percent escapes removed; nullopt for a missing text or escapes that are not UTF-8.
    static std::optional<std::string> decodeForText(const std::optional<std::string>& text);
    static std::string replaceHtmlSpecialChar(std::string_view text);
    static std::optional<std::string> replacePlusForText(const std::optional<std::string>& text);
    // What the reply parsers apply to server text: "&amp;" to "&", escapes decoded (kept when
    // they do not decode), "+" to space. nullopt for a missing or empty text.
    static std::optional<std::string> decodeAndReplacePlusForText(
        const std::optional<std::string>& text);
    static std::optional<std::string> replaceSpaceForText(const std::optional<std::string>& text);
    static std::string stringByDecodingHTMLEntitiesFromContent(std::string_view text);
    // Tags and comments dropped, block tags and white-space runs turned into single spaces,
    // entities decoded; nullopt for a missing or empty text.
    static std::optional<std::string> convertingHTMLToPlainTextFromContent(
        const std::optional<std::string>& html);
    // Every web address in the text wrapped in a styled HTML link (bold text or not).
    static std::string parsedTextForHyperLink(std::string_view text);
    static std::string parsedTextForHyperLinkNoBold(std::string_view text);
    static std::string parsedTextUrl(std::string_view text, bool needBold);
    // The web addresses the two above find, as byte ranges of the text in order, each with the
    // address a browser is given ("http://" in front when it names no scheme).
    struct WebAddress {
        std::size_t start = 0;
        std::size_t length = 0;
        std::string url;
    };
    static std::vector<WebAddress> webAddressesInText(std::string_view text);
    // A phone number without "-", "(", ")", "+" and spaces.
    static std::string telFilter(std::string_view phone);
    // Appends ", " to a non-empty text.
    static void appenSpace(std::string& text);
    // Appends a contact's phone numbers (each filtered) or e-mail addresses, joined by ",".
    static void assemblePhoneNumber(const std::vector<std::string>& personPhones,
                                    std::string& phoneNumberStr);
    static void assembleEmails(const std::vector<std::string>& personEmails, std::string& emailStr);
    // MD5 of the UTF-8 bytes up to the first zero byte, 32 lower-case hexadecimal digits.
    static std::string hashStringAsMD5(std::string_view text);
    // SHA-1 of all UTF-8 bytes, 40 lower-case hexadecimal digits.
    static std::string sha1(std::string_view text);
};

}  // namespace tpvlib
