#include "Application/Project/Utils/CommonUtils.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>

#include "Application/Project/Utils/AppManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Strings.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/ImageIO.h"
#include "platform/services/Device.h"
#include "platform/services/WXApi.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIWindow.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

using platform::Date;
using platform::Value;
namespace strings = platform::strings;
namespace graphics = platform::graphics;

namespace application {
namespace {

// Item types (content types) that have a post-service or user-service address.
constexpr int kLoadUserProfile = 10;
constexpr int kLoadNearbyUser = 24;
constexpr int kLoadPost = 25;
constexpr int kDeleteComment = 29;
constexpr int kFavoritePost = 34;
constexpr int kUnfavoritePost = 35;
constexpr int kLoadComment = 38;
constexpr int kDeletePost = 40;
constexpr int kLoadGroupMember = 58;
constexpr int kLoadMyProfile = 74;

std::string orEmpty(const std::optional<std::string>& v) { return v.value_or(std::string()); }

// Cut to `limit` characters (UTF-16 units, as the SDK counts) with "..." behind.
std::string cutForShare(const std::string& text, std::size_t limit) {
    if (strings::utf16Length(text) <= limit) return text;
    return strings::utf16Substring(text, 0, limit) + "...";
}

std::string formatted(const char* pattern, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

std::string withUnit(int count, const char* singularKey, const char* pluralKey) {
    return std::to_string(count) + " " +
           tpvlib::TpvTextPool::textForKey(count == 1 ? singularKey : pluralKey);
}

std::string formatZh(const std::string& pattern, Date date) {
    platform::DateFormatter formatter(pattern, {}, "zh_CN");
    return formatter.format(date);
}

std::shared_ptr<platform::ui::UIWindow> mainWindow() {
    auto delegate = platform::ui::UIApplication::sharedApplication().delegate();
    return delegate ? delegate->window() : nullptr;
}

graphics::ImagePtr bundlePicture(const std::string& name) {
    std::shared_ptr<platform::Bundle> bundle = platform::Bundle::mainBundle();
    if (!bundle || name.empty()) return nullptr;
    std::optional<std::string> path = bundle->pathForResource(name, "");
    return path ? graphics::ImageIO::decodeFile(*path) : nullptr;
}

// Group avatar squares (x, y) of the top-left corners, in array order, by picture count.
struct Tiles {
    double side;
    std::vector<graphics::Point> corners;
};

const Tiles& tilesFor(std::size_t count) {
    static const Tiles kTiles[] = {
        {18, {{5, 17}, {28, 17}}},
        {18, {{17, 5}, {5, 28}, {28, 28}}},
        {18, {{5, 5}, {28, 5}, {5, 28}, {28, 28}}},
        {13, {{11, 11}, {27, 11}, {3, 27}, {19, 27}, {35, 27}}},
        {13, {{3, 11}, {19, 11}, {35, 11}, {3, 27}, {19, 27}, {35, 27}}},
        {13, {{19, 3}, {3, 19}, {19, 19}, {35, 19}, {3, 35}, {19, 35}, {35, 35}}},
        {13, {{11, 3}, {27, 3}, {3, 19}, {19, 19}, {35, 19}, {3, 35}, {19, 35}, {35, 35}}},
        {13, {{3, 3}, {19, 3}, {35, 3}, {3, 19}, {19, 19}, {35, 19}, {3, 35}, {19, 35}, {35, 35}}},
    };
    return kTiles[count - 2];
}

}  // namespace

// ---- Request envelope and addresses ----

std::string CommonUtils::geneJSON(const Value& special) {
    AppManager& manager = AppManager::instance();
    std::int32_t channel = manager.releaseChannelType();
    Value common = Value::dictionary({
        {"locale", tpvlib::TpvSystemInfoManager::instance().currentLanguageDesc()},
        {"userId", orEmpty(manager.userId())},
        {"sessionId", manager.sessionId()},
        {"version", "1.1.9"},
        {"plat", "iPhone"},
        {"deviceToken", orEmpty(manager.deviceToken())},
        {"osInfo", formatted("%.1f", platform::Device::systemVersionNumber())},
        {"channel", channel != 0 ? std::to_string(channel) : std::string()},
    });
    bool hasParameters = special.isDictionary() && !special.empty();
    Value envelope = Value::dictionary(
        {{"common", common}, {"special", hasParameters ? special : Value(std::string())}});
    return envelope.toJSON();
}

std::size_t CommonUtils::searchTextSizeInAddress(std::string_view text) {
    // Escaped as it travels, but without making megabytes of escapes to count them: the text
    // is measured a piece at a time, each piece cut at a character's start.
    std::size_t size = 0;
    std::size_t from = 0;
    while (from < text.size() && size <= kMaxSearchTextInAddress) {
        std::size_t end = std::min(text.size(), from + 256);
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        const std::string json = platform::Value(std::string(text.substr(from, end - from))).toJSON();
        // Less the two quotes of the JSON string.
        size += platform::strings::percentEscapeComponent(json).size() - 6;
        from = end;
    }
    return from < text.size() ? std::max(size, kMaxSearchTextInAddress + 1) : size;
}

bool CommonUtils::searchTextCanBeSent(std::string_view text) {
    if (searchTextSizeInAddress(text) <= kMaxSearchTextInAddress) return true;
    TPV_LOG("search: a text of %zu bytes is too long to send", text.size());
    tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(
        tpvlib::TpvTextPool::textForKey("searchTooLongMsg"), 2, true);
    return false;
}

void CommonUtils::tellPictureUnreadable() {
    tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(
        tpvlib::TpvTextPool::textForKey("loadImageFailedMsg"), 3, true);
}

std::string CommonUtils::geneJSONUrl(const Value& special, int itemType) {
    platform::Settings& settings = platform::Settings::instance();
    std::string base, path;
    switch (itemType) {
        case kLoadUserProfile:
        case kLoadMyProfile:
            base = settings.string("appServerBaseURL"), path = "UserService/UserProfile";
            break;
        case kLoadNearbyUser:
            base = settings.string("appServerBaseURL"), path = "UserService/GetUserNearby";
            break;
        case kLoadGroupMember:
            // The chat-group service stands on its own base, as every chatgroupService call.
            base = settings.string("chatGroupServiceBaseURL");
            path = "chatgroupService/GetChatGroupUser";
            break;
        case kLoadPost:
            base = settings.string("postServiceBaseURL"), path = "PostService/GetPosts";
            break;
        case kDeleteComment:
            base = settings.string("postServiceBaseURL"), path = "PostService/deletePostComments";
            break;
        case kFavoritePost:
        case kUnfavoritePost:
            base = settings.string("postServiceBaseURL"), path = "PostService/submitPostAttention";
            break;
        case kLoadComment:
            base = settings.string("postServiceBaseURL"), path = "PostService/GetPostComments";
            break;
        case kDeletePost:
            base = settings.string("postServiceBaseURL"), path = "PostService/deletePost";
            break;
        default:
            return std::string();
    }
    // A parameter that stands for nothing ("(null)") goes out empty; the text of a parameter
    // that merely contains those letters (a member's keyword) goes out as typed.
    std::function<void(Value&)> blankNullPlaceholders = [&](Value& value) {
        if (const std::string* text = value.string(); text && *text == "(null)") {
            value = Value(std::string());
        } else if (value.isArray()) {
            for (Value& item : value.mutableArray()) blankNullPlaceholders(item);
        } else if (value.isDictionary()) {
            for (const std::string& key : value.dictionaryEntries()->keys()) {
                Value item = value[key];
                blankNullPlaceholders(item);
                value.set(key, std::move(item));
            }
        }
    };
    Value parameters = special;
    blankNullPlaceholders(parameters);
    const std::string json = geneJSON(parameters);
    return base + "/" + path + "?ReqContent=" + strings::percentEscapeComponent(json);
}

// ---- Reply values ----

Value CommonUtils::validateResult(const Value& dictionary, std::string_view key) {
    if (dictionary.isNil() || key.empty()) return Value();
    const Value& value = dictionary[key];
    if (value.isNil()) return Value();
    if (const std::string* text = value.string(); text && *text == "null") return Value();
    return value;
}

// ---- Sharing ----

bool CommonUtils::shareByWeChat(int scene, const std::string& title, const std::string& imageName,
                                const std::string& description, const std::string& url) {
    platform::WXMediaMessage message;
    message.title = cutForShare(title, kShareTitleLimit);
    message.description = cutForShare(description, kShareDescriptionLimit);
    message.setThumbImage(bundlePicture(imageName));
    platform::WXAppExtendObject ext;
    ext.extInfo = "";
    ext.url = url;
    message.mediaObject = ext;
    platform::SendMessageToWXReq request;
    request.bText = false;
    request.message = std::move(message);
    request.scene = scene;
    return platform::WXApi::sendReq(request);
}

bool CommonUtils::sharePostByWeChat(const SharedPost& post, int /*scene*/, const std::string& url,
                                    const ImageRef& image) {
    platform::WXMediaMessage message;
    // A post without a title of its own is named by its text.
    message.title = cutForShare(post.title.empty() ? post.content : post.title, kShareTitleLimit);
    message.description = cutForShare(post.content, kShareDescriptionLimit);
    if (image && !post.thumbnailImageUrl.empty()) {
        std::optional<graphics::ImageIO::Bytes> thumb;
        if (strings::contains(post.thumbnailImageUrl, ".png"))
            thumb = graphics::ImageIO::encodePNG(*image);
        else if (strings::contains(post.thumbnailImageUrl, ".jpg"))
            // Quality 0.1, or lower where this codec's 0.1 (which keeps more than the phone's)
            // would make a photo's thumbnail too big to go with the link.
            thumb = graphics::ImageIO::encodeJPEGWithinLimit(*image, kPostThumbLimit - 1, 0.1);
        if (thumb && thumb->size() < kPostThumbLimit) message.thumbData = std::move(*thumb);
    }
    platform::WXAppExtendObject ext;
    ext.extInfo = "";
    ext.url = url;
    return sendToWechatWithExtObject(std::move(ext), std::move(message));
}

bool CommonUtils::sendToWechatWithExtObject(platform::WXAppExtendObject extObject,
                                            platform::WXMediaMessage message) {
    extObject.fileData.assign(100 * 1024, 0);
    message.mediaObject = std::move(extObject);
    platform::SendMessageToWXReq request;
    request.bText = false;
    request.message = std::move(message);
    request.scene = platform::WXSceneSession;
    return platform::WXApi::sendReq(request);
}

// ---- Password rule ----

bool CommonUtils::passwordFormatIsValidated(const std::optional<std::string>& text) {
    if (!text) return true;
    for (unsigned char c : *text) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!allowed) {
            platform::ui::UIAlertView::create(
                std::nullopt, tpvlib::TpvTextPool::textForKey("pwdFormatIncorrectMsg"), {},
                tpvlib::TpvTextPool::textForKey("sureTitle"))
                ->show();
            return false;
        }
    }
    return true;
}

// ---- Dates and times ----

std::string CommonUtils::getQuantumTimeWithDateFormat(const Value& milliseconds) {
    double then = milliseconds.doubleValue() / 1000;
    auto elapsed = static_cast<long long>(std::trunc(platform::Clock::now() - then));
    bool past = elapsed >= 1;
    auto seconds = static_cast<double>(past ? elapsed : -elapsed);
    double minutes = seconds / 60;
    static const char* const kPast[] = {"%.0f分钟前", "%.0f天前", "%.0f小时前"};
    static const char* const kAhead[] = {"%.0f分钟后", "%.0f天后", "%.0f小时后"};
    const char* const* texts = past ? kPast : kAhead;
    if (seconds < 3600) return formatted(texts[0], minutes);
    if (seconds > 86399) return formatted(texts[1], minutes / 60 / 24);
    return formatted(texts[2], minutes / 60);
}

std::string CommonUtils::getElapsedTime(Date date) {
    platform::Calendar calendar;
    platform::DateDifference d = calendar.difference(date, Date{platform::Clock::now()});
    if (d.days > 0) return simpleFormatDate(date, false);
    if (d.hours >= 1) return withUnit(d.hours, "hourAgoTitle", "hoursAgoTitle");
    if (d.minutes >= 1) return withUnit(d.minutes, "minAgoTitle", "minsAgoTitle");
    if (d.seconds >= 1) return withUnit(d.seconds, "secAgoTitle", "secsAgoTitle");
    return withUnit(1, "secAgoTitle", "secAgoTitle");
}

std::string CommonUtils::simpleFormatDate(Date date, bool secondAccuracy) {
    return formatZh(secondAccuracy ? "MM/dd HH:mm" : "MM/dd", date);
}

std::string CommonUtils::simpleFormatDateWithYear(Date date, bool secondAccuracy) {
    return formatZh(secondAccuracy ? "yyyy-MM-dd HH:mm" : "yyyy-MM-dd", date);
}

int CommonUtils::getElapsedDayCount(Date date) {
    platform::Calendar calendar;
    return calendar.difference(Date{platform::Clock::now()}, date).days;
}

std::string CommonUtils::datetimeWithFormat(const std::string& pattern, Date date) {
    return formatZh(pattern, date);
}

// ---- Device and screen ----

bool CommonUtils::screenHeightIs4Inch() {
    auto window = mainWindow();
    if (!window) return true;
    graphics::Rect frame = window->frame();
    return frame.height() / frame.width() != 1.5;
}

int CommonUtils::currentOrientation() {
    return static_cast<int>(
        platform::ui::UIApplication::sharedApplication().statusBarOrientation());
}

bool CommonUtils::currentOrientationIsLandscape() {
    using platform::ui::UIInterfaceOrientation;
    auto o = platform::ui::UIApplication::sharedApplication().statusBarOrientation();
    return o != UIInterfaceOrientation::Portrait && o != UIInterfaceOrientation::PortraitUpsideDown;
}

double CommonUtils::screenWidth() {
    auto window = mainWindow();
    if (!window) return 0;
    graphics::Rect frame = window->frame();
    return currentOrientationIsLandscape() ? frame.height() : frame.width();
}

double CommonUtils::screenHeight() {
    auto window = mainWindow();
    if (!window) return 0;
    graphics::Rect frame = window->frame();
    return currentOrientationIsLandscape() ? frame.width() : frame.height();
}

// ---- Pictures ----

CommonUtils::ImageRef CommonUtils::combineImage(const std::vector<ImageRef>& images) {
    if (images.size() == 1) return images.front();
    if (images.size() < 2 || images.size() > 9) return nullptr;
    const Tiles& tiles = tilesFor(images.size());
    graphics::ImageContext canvas(graphics::Size{52, 52}, false, 1.0);
    if (!canvas.isValid()) return nullptr;
    graphics::GraphicsContext& gc = canvas.context();
    gc.setInterpolationQuality(graphics::InterpolationQuality::High);
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (!images[i]) continue;
        const graphics::Point& at = tiles.corners[i];
        gc.drawImage(*images[i], graphics::Rect(at.x, at.y, tiles.side, tiles.side));
    }
    return canvas.makeImage();
}

}  // namespace application
