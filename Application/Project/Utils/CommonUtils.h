#pragma once
// CommonUtils: the application's class-method helpers beside the framework's TpvCommonUtils.
// Its own: the post-service request envelope and the GET addresses built from it, the one guard
// through which reply values are read, link sharing through the chat-sharing SDK, the password
// character rule, the Chinese relative-time text and the app's short date texts, the screen-size
// questions asked of the main window, and the group avatar of up to nine pictures. The rest are
// the framework's operations under this class's name (one implementation serves both).
//
// Main thread only (the password rule shows an alert; the screen questions read the window).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace platform {
struct WXAppExtendObject;
struct WXMediaMessage;
}  // namespace platform

namespace application {

class CommonUtils : private tpvlib::TpvCommonUtils {
  public:
    using ImageRef = tpvlib::TpvCommonUtils::ImageRef;

    // ---- Request envelope and addresses ----
    // {"common": {locale, userId, sessionId, version, plat, deviceToken, osInfo, channel},
    //  "special": the parameters, or "" when there are none} as compact JSON. Every common
    // value is a string; missing session values are "".
    static std::string geneJSON(const platform::Value& special);
    // base + "/" + path + "?ReqContent=" + the envelope of geneJSON with every "(null)" removed,
    // for the item types of the post list, comments, favourites, nearby users, group members
    // and user profiles; "" for any other type. The envelope is escaped as a query value, so
    // a parameter holding "&", "+" or "%" reaches the server as typed.
    static std::string geneJSONUrl(const platform::Value& special, int itemType);

    // ---- Reply values ----
    // The value under the key; absent when the dictionary is missing or null, the key is empty,
    // or the value is missing, JSON null or the text "null".
    static platform::Value validateResult(const platform::Value& dictionary, std::string_view key);

    // ---- Search texts ----
    // A search text travels in a request's address, inside the envelope's JSON, escaped as a
    // query value. Servers take addresses of a few kilobytes; the member's text may take at
    // most this many bytes of it, so that every search a server can answer is sent and a text
    // pasted by mistake (megabytes) never is.
    static constexpr std::size_t kMaxSearchTextInAddress = 1024;
    // The bytes the text takes in an address (as a JSON string value, percent-escaped).
    static std::size_t searchTextSizeInAddress(std::string_view text);
    // Whether the text can be sent; when it cannot, the member is told at once (the
    // "searchTooLongMsg" banner) and nothing else happens.
    static bool searchTextCanBeSent(std::string_view text);

    // ---- Pictures the member chooses ----
    // A file chosen as a picture holds none that can be read: the member is told with the
    // failure banner ("loadImageFailedMsg", below the navigation bar). The screen leaves its
    // picture, and whatever it would have sent, as they were.
    static void tellPictureUnreadable();
    using TpvCommonUtils::decodeAndReplacePlusForText;
    using TpvCommonUtils::decodeForText;
    using TpvCommonUtils::replaceHtmlSpecialChar;
    using TpvCommonUtils::replacePlusForText;

    // ---- Sharing a link to the chat app ----
    // What a shared post offers: its own title (the share's title), its text (the
    // description) and the address of its thumbnail (which says how the picture is encoded).
    struct SharedPost {
        std::string title;
        std::string content;
        std::string thumbnailImageUrl;
    };
    static constexpr std::size_t kShareTitleLimit = 60;
    static constexpr std::size_t kShareDescriptionLimit = 32;
    static constexpr std::size_t kPostThumbLimit = 30720;
    // Title cut to 60 characters and description to 32 (each then followed by "..."), the named
    // bundle picture as thumbnail, the URL in an application-extension object; true when the
    // SDK accepted the request.
    static bool shareByWeChat(int scene, const std::string& title, const std::string& imageName,
                              const std::string& description, const std::string& url);
    // A post's link: its title (its text's beginning when it has none) and text, with the
    // picture as a thumbnail when the thumbnail address names a PNG or JPEG and the encoded
    // picture stays under 30 KB.
    static bool sharePostByWeChat(const SharedPost& post, int scene, const std::string& url,
                                  const ImageRef& image);
    // Sends the message with the extension object (its file data 100 KB of zeros) to scene 0.
    static bool sendToWechatWithExtObject(platform::WXAppExtendObject extObject,
                                          platform::WXMediaMessage message);

    // ---- Password rule ----
    // True for ASCII letters and digits only (and for no text at all); otherwise shows the
    // "wrong format" alert and answers false.
    static bool passwordFormatIsValidated(const std::optional<std::string>& text);

    // ---- Dates and times ----
    // "N分钟前/小时前/天前" or "N分钟后/小时后/天后" for a time in milliseconds since 1970
    // (a number or decimal text).
    static std::string getQuantumTimeWithDateFormat(const platform::Value& milliseconds);
    // "MM/dd" after a day; otherwise "N <unit text>" in hours, minutes or seconds.
    static std::string getElapsedTime(platform::Date date);
    // "MM/dd HH:mm" or "MM/dd"; with the year "yyyy-MM-dd HH:mm" or "yyyy-MM-dd".
    static std::string simpleFormatDate(platform::Date date, bool secondAccuracy);
    static std::string simpleFormatDateWithYear(platform::Date date, bool secondAccuracy);
    // Whole days from now to the date: positive ahead, negative past, 0 within a day.
    static int getElapsedDayCount(platform::Date date);
    static std::string datetimeWithFormat(const std::string& pattern, platform::Date date);
    // The app always speaks Chinese here (code 2).
    static std::int32_t currentLanguage() { return 2; }
    using TpvCommonUtils::convertDateTimeFromUnixTS;
    using TpvCommonUtils::convertToUnixTS;
    using TpvCommonUtils::currentHourMinSecondTime;
    using TpvCommonUtils::currentHourTime;
    using TpvCommonUtils::getOffsetDateTime;
    using TpvCommonUtils::getTodayMidnight;

    // ---- Device and screen ----
    // True unless the main window is exactly 1.5 times as high as wide (a 3.5-inch phone).
    static bool screenHeightIs4Inch();
    // The main window's width and height in points, swapped in landscape; 0 without a window.
    static double screenWidth();
    static double screenHeight();
    // The status bar's orientation (1 portrait, 2 upside down, 3 and 4 landscape).
    static int currentOrientation();
    static bool currentOrientationIsLandscape();
    using TpvCommonUtils::currentOSVersion;
    using TpvCommonUtils::deviceModel;
    using TpvCommonUtils::documentsDirectory;

    // ---- Pictures ----
    // One picture: itself. Two to nine: tiled into a 52 x 52 group avatar. Otherwise none.
    static ImageRef combineImage(const std::vector<ImageRef>& images);
    using TpvCommonUtils::cutMiddlePartImage;
    using TpvCommonUtils::cutPartImage;
    using TpvCommonUtils::effectedImageWithFilterType;
    using TpvCommonUtils::effectedImageWithType;
    using TpvCommonUtils::imageOrientationType;
    using TpvCommonUtils::needBeScaledSize;
    using TpvCommonUtils::resizeImage;
    using TpvCommonUtils::scaleAndRotateImage;
    using TpvCommonUtils::scaleImage;

    // ---- User defaults ----
    using TpvCommonUtils::fetchBoolValueFromLocal;
    using TpvCommonUtils::fetchIntegerValueFromLocal;
    using TpvCommonUtils::fetchLonglongIntegerValueFromLocal;
    using TpvCommonUtils::fetchStringValueFromLocal;
    using TpvCommonUtils::removeLocalInfoValueForKey;
    using TpvCommonUtils::saveBoolValueToLocal;
    using TpvCommonUtils::saveIntegerValueToLocal;
    using TpvCommonUtils::saveLongLongIntegerValueToLocal;
    using TpvCommonUtils::saveStringValueToLocal;
};

}  // namespace application
