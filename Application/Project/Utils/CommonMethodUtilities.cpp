// CommonMethod's shared helpers other than request building: navigation, folders and file
// names, times, images, small views, device names, profiles and the update link.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>

#include "Application/Project/Controller/Communication/UserDataManager.h"
#include "Application/Project/Model/UserProfileForms.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileDownload.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Strings.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/ImageIO.h"
#include "platform/graphics/ImageOps.h"
#include "platform/graphics/LineBreakMode.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/security/Digest.h"
#include "platform/security/UUID.h"
#include "platform/services/Device.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

namespace application {

namespace fs = std::filesystem;
namespace graphics = platform::graphics;
namespace strings = platform::strings;
namespace ui = platform::ui;
using platform::Value;
using ImageRef = CommonMethod::ImageRef;

namespace {

// The file system takes names of up to 255 bytes (NAME_MAX); writers add a temporary suffix
// (".tmp", ".partial") beside the final name, so names stay well below.
constexpr std::size_t kMaxFileName = 240;

std::string flatten(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) out += (c == '/' || c == ':' || c == '.' || c == '\0') ? '_' : c;
    return out;
}

// Over-long names keep their end (where the id is) behind a digest of the whole name, so two
// long names stay apart.
std::string capped(const std::string& name) {
    if (name.size() <= kMaxFileName) return name;
    std::string digest = platform::Digest::md5Hex(name);
    std::size_t keep = kMaxFileName - digest.size() - 1;
    std::size_t from = name.size() - keep;
    // Start at a character boundary, not in the middle of a UTF-8 sequence.
    while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80) ++from;
    return digest + "_" + name.substr(from);
}

// The folder joined with a plain name; nothing when the name is not one plain name inside it.
std::optional<std::string> inside(const std::string& folder, const std::string& name) {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\0", 2)) != std::string::npos)
        return std::nullopt;
    fs::path joined = (fs::path(folder) / name).lexically_normal();
    if (joined.parent_path() != fs::path(folder).lexically_normal()) return std::nullopt;
    return joined.string();
}

std::string formatDate(const char* pattern, double seconds) {
    return platform::DateFormatter(pattern).format(platform::Date{seconds});
}

std::string formatted(const char* pattern, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// Time ahead: minutes under an hour, days beyond a day, hours between.
std::string aheadText(long long secondsAhead) {
    double s = static_cast<double>(secondsAhead), minutes = s / 60;
    if (s < 3600) return formatted("%.0f分钟后", minutes);
    if (s > 86399) return formatted("%.0f天后", minutes / 60 / 24);
    return formatted("%.0f小时后", minutes / 60);
}

long long secondsSince(double seconds) {
    return static_cast<long long>(std::trunc(platform::Clock::now() - seconds));
}

ImageRef drawRegion(const graphics::Rect& region,
                    const std::function<void(graphics::GraphicsContext&)>& draw) {
    graphics::ImageContext canvas(region.standardized().size, false, 1.0);
    if (!canvas.isValid()) return nullptr;
    canvas.context().clearRect(graphics::Rect(graphics::Point{}, canvas.size()));
    draw(canvas.context());
    return canvas.makeImage();
}

std::mutex& openerMutex() {
    static std::mutex m;
    return m;
}

CommonMethod::UpdateOpener& openerSlot() {
    static CommonMethod::UpdateOpener opener;
    return opener;
}

bool defaultUpdateOpener(const std::string& url) {
    return ui::UIApplication::sharedApplication().openURL(url);
}

// Orders two reply values: numbers by value, anything else by its text.
bool lessThan(const Value& a, const Value& b) {
    if (a.isNumber() && b.isNumber()) return a.doubleValue() < b.doubleValue();
    return a.stringValue() < b.stringValue();
}

}  // namespace

// ---- The shared instance ----

CommonMethod& CommonMethod::getInstance() {
    static CommonMethod instance;
    return instance;
}

std::shared_ptr<ui::UIViewController> CommonMethod::navigationRootViewController() const {
    return navigationRoot_.lock();
}

void CommonMethod::setNavigationRootViewController(
    const std::shared_ptr<ui::UIViewController>& controller) {
    navigationRoot_ = controller;
}

// ---- Navigation ----

void CommonMethod::pushViewController(const std::shared_ptr<ui::UIViewController>& screen,
                                      bool animated) {
    auto root = getInstance().navigationRootViewController();
    if (!root || !screen) return;
    root->view()->setHidden(false);
    if (auto navigation = root->navigationController())
        navigation->pushViewController(screen, animated);
}

void CommonMethod::popViewController() {
    auto root = getInstance().navigationRootViewController();
    if (!root) return;
    root->view()->setHidden(true);
    if (auto navigation = root->navigationController()) navigation->popViewControllerAnimated(true);
}

std::shared_ptr<ui::UINavigationController> CommonMethod::getNavigationController() {
    auto root = getInstance().navigationRootViewController();
    return root ? root->navigationController() : nullptr;
}

// ---- Folders and file names ----

std::string CommonMethod::getLocalImageFolder() {
    return (platform::AppHome::documents() / "image").string();
}

std::string CommonMethod::getLocalDownloadFolder() {
    return (platform::AppHome::documents() / "download").string();
}

std::string CommonMethod::getLocalTrainingDownloadFolder() {
    return (platform::AppHome::documents() / "download" / "training").string();
}

bool CommonMethod::isExist(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(platform::AppHome::documents(), ec)) {
        platform::log("Documents directory not found!");
        return false;
    }
    bool found = !path.empty() && fs::exists(path, ec);
    platform::log(found ? "File is found" : "File is not found");
    return found;
}

std::optional<std::string> CommonMethod::convertURLToLocal(const Value& url) {
    const std::string* text = url.string();
    if (!text) return std::nullopt;
    return capped(flatten(*text));
}

std::optional<std::string> CommonMethod::convertURLToLocal(const Value& url,
                                                           const std::string& id) {
    const std::string* text = url.string();
    if (!text) return std::nullopt;
    return capped(flatten(*text) + "_" + flatten(id));
}

std::optional<std::string> CommonMethod::getLocalDownloadFileName(const Value& url,
                                                                  const std::string& id) {
    std::optional<std::string> name = convertURLToLocal(url, id);
    return name ? inside(getLocalImageFolder(), *name) : std::nullopt;
}

std::optional<std::string> CommonMethod::getLocalDownloadFileName(const Value& url) {
    std::optional<std::string> name = convertURLToLocal(url);
    return name ? inside(getLocalDownloadFolder(), *name) : std::nullopt;
}

std::string CommonMethod::getChapterFilePath(const std::string& chapterFileURL,
                                             std::int64_t chapterID) {
    std::string_view last = chapterFileURL;
    if (std::size_t slash = last.rfind('/'); slash != std::string_view::npos)
        last = last.substr(slash + 1);
    std::size_t dot = last.rfind('.');
    std::string extension = dot == std::string_view::npos ? "" : std::string(last.substr(dot + 1));
    std::string name = *convertURLToLocal(Value(chapterFileURL),
                                          std::to_string(static_cast<long long>(chapterID)));
    if (strings::toLowerASCII(extension) == "mp4") name = capped(name + ".mp4");
    return getLocalTrainingDownloadFolder() + "/" + name;
}

std::optional<std::string> CommonMethod::getChapterZipFilePath(const std::string& chapterFileURL) {
    std::string_view url = chapterFileURL;
    while (url.size() > 1 && url.back() == '/') url.remove_suffix(1);
    std::string_view last = url;
    if (std::size_t slash = last.rfind('/'); slash != std::string_view::npos)
        last = last.substr(slash + 1);
    if (std::size_t backslash = last.rfind('\\'); backslash != std::string_view::npos)
        last = last.substr(backslash + 1);
    return inside(getLocalTrainingDownloadFolder(), std::string(last));
}

std::vector<std::string> CommonMethod::tableNames() {
    return {"aloneMarketing",
            "bookList",
            "businessCategoryInfo",
            "businessDetailImages",
            "businessDetailInfo",
            "chapterListInfo",
            "chats",
            "circleMarketingApply",
            "circleMarketingImage",
            "circleMarketingInfo",
            "commonTable",
            "communicateGroupList",
            "courseInfo",
            "courseListInfo",
            "images",
            "infoList",
            "infoScrollWallImages",
            "orderList"};
}

std::string CommonMethod::messageIdFromUUID() {
    return strings::replaceAll(strings::toLowerASCII(GetUUID()), "-", "");
}

std::string CommonMethod::GetUUID() { return platform::UUID::randomString(); }

std::string CommonMethod::hashStringAsMD5(std::string_view text) {
    return strings::toLowerASCII(platform::Digest::md5Hex(text));
}

Value CommonMethod::isNull(const Value& value) {
    if (value.isNull()) return Value();
    if (const std::string* text = value.string(); text && *text == "<null>") return Value();
    return value;
}

// ---- Times ----

double CommonMethod::getCurrentTimeSince1970() { return platform::Clock::now(); }
double CommonMethod::timestampOfCurrent() { return platform::Clock::now(); }

std::string CommonMethod::stringForNow() {
    return formatDate("yyyy-MM-dd HH:mm:ss.SSS", platform::Clock::now());
}

std::string CommonMethod::convertLongTimeToString(double seconds) {
    return formatDate("yyyy-MM-dd HH:mm:ss.SSS", seconds);
}

std::string CommonMethod::convertLongTimeToCircleMarketingString(double seconds) {
    return formatDate("yyyy-MM-dd", seconds);
}

std::string CommonMethod::getShortTime1(double seconds) {
    return formatDate("MM-dd HH:mm:ss", seconds);
}

std::string CommonMethod::getDateFromNow(int days) {
    return formatDate("yyyy-MM-dd", platform::Clock::now() + days * 86400.0);
}

std::string CommonMethod::getFormatedTime(double seconds) {
    long long d = secondsSince(seconds);
    if (d < 0) return aheadText(-d);
    if (d == 0) return formatDate("HH:mm", seconds);
    platform::Calendar calendar;
    platform::Date today = calendar.startOfDay(platform::Date{platform::Clock::now()});
    platform::Date day = calendar.startOfDay(platform::Date{seconds});
    if (day == today) return formatDate("HH:mm", seconds);
    if (day == calendar.startOfDay(calendar.addingDays(today, -1))) return "昨天";
    return formatDate("MM-dd", seconds);
}

std::string CommonMethod::getChatFormatedTime(double seconds) {
    long long d = secondsSince(seconds);
    if (d < 0) return aheadText(-d);
    return formatDate("MM/dd HH:mm", seconds);
}

// ---- Images ----

ImageRef CommonMethod::createImageWithColor(const graphics::Color& color) {
    return graphics::Image::filled(color);
}

ImageRef CommonMethod::createImageWithColor(const graphics::Color& color,
                                            const graphics::Rect& rect) {
    return drawRegion(rect, [&](graphics::GraphicsContext& gc) {
        gc.setFillColor(color);
        gc.fillRect(rect);
    });
}

ImageRef CommonMethod::drawImageToRect(const ImageRef& image, const graphics::Rect& regionRect) {
    return drawImageToRect(image, regionRect, regionRect);
}

ImageRef CommonMethod::drawImageToRect(const ImageRef& image, const graphics::Rect& imageRect,
                                       const graphics::Rect& regionRect) {
    return drawRegion(regionRect, [&](graphics::GraphicsContext& gc) {
        if (image) gc.drawImage(*image, imageRect);
    });
}

ImageRef CommonMethod::drawImageToRect(const ImageRef& image, const graphics::Rect& imageRect,
                                       const ImageRef& maskImage,
                                       const graphics::Rect& maskImageRect,
                                       const graphics::Rect& regionRect) {
    return drawRegion(regionRect, [&](graphics::GraphicsContext& gc) {
        if (maskImage) gc.drawImage(*maskImage, maskImageRect);
        if (image) gc.drawImage(*image, imageRect);
    });
}

ImageRef CommonMethod::regionImage(const ImageRef& image, const graphics::Rect& rect) {
    return image ? graphics::ImageOps::cropped(*image, rect) : nullptr;
}

ImageRef CommonMethod::scaleImage(const ImageRef& image, double scale) {
    if (!image || !(scale > 0)) return nullptr;
    graphics::Size size = image->size();
    int w = static_cast<int>(std::lround(size.width * scale));
    int h = static_cast<int>(std::lround(size.height * scale));
    return graphics::ImageOps::scaled(*image, w, h, 1.0);
}

bool CommonMethod::writeImage(const ImageRef& image, const std::string& path) {
    if (!image || path.empty()) return false;
    std::string extension = fs::path(path).extension().string();
    std::optional<graphics::ImageIO::Bytes> data = extension == ".png"
                                                       ? graphics::ImageIO::encodePNG(*image)
                                                       : graphics::ImageIO::encodeJPEG(*image, 0.0);
    if (!data || data->empty()) {
        platform::log("create thumbnail exception.");
        return false;
    }
    std::string error;
    if (!graphics::ImageIO::writeFile(path, *data, &error)) {
        platform::log("Writing an image failed: " + error);
        return false;
    }
    return true;
}

void CommonMethod::writeImage(const ImageRef& image, const std::string& path,
                              std::function<void(bool)> completion) {
    platform::dispatch::globalQueue(platform::dispatch::Priority::Background)
        ->async([image, path, completion = std::move(completion)] {
            bool written = false;
            if (image && !path.empty()) {
                auto data = graphics::ImageIO::encodeJPEG(*image, 0.0);
                written = data && !data->empty() && graphics::ImageIO::writeFile(path, *data);
            }
            platform::dispatch::mainQueue()->async([completion, written] {
                if (completion) completion(written);
            });
        });
}

std::shared_ptr<platform::FileDownload> CommonMethod::loadImageWithURL(
    const std::string& url, std::weak_ptr<platform::FileDownloadDelegate> delegate,
    const std::string& localName, const std::function<void()>& finished) {
    platform::log("localFileName:" + localName);
    if (isExist(localName)) {
        if (finished) finished();
        return nullptr;
    }
    return platform::FileDownload::start(strings::percentEscape(url), localName, localName + ".tmp",
                                         std::move(delegate), 30, platform::caps::kPictureBytes,
                                         platform::caps::kPictureDeadline);
}

// ---- Views ----

std::shared_ptr<ui::UIButton> CommonMethod::addButton(std::weak_ptr<const void> target,
                                                      const graphics::Rect& frame,
                                                      const std::string& title,
                                                      std::function<void(ui::UIControl&)> action) {
    auto button = ui::UIButton::buttonWithType(ui::UIButtonType::Custom);
    button->setFrame(frame);
    button->setTitle(title, ui::UIControlStateNormal);
    button->setTitleColor(graphics::Color::whiteColor(), ui::UIControlStateNormal);
    button->titleLabel()->setTextAlignment(graphics::TextAlignment::Center);
    button->addTarget(std::move(target), std::move(action), ui::UIControlEventTouchUpInside);
    return button;
}

std::shared_ptr<ui::UITextField> CommonMethod::addTextField(
    std::weak_ptr<ui::UITextFieldDelegate> delegate, const graphics::Rect& frame,
    const graphics::EdgeInsets& /*edgeInsets*/, const std::string& placeholder) {
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> component(0, 254);
    graphics::Color background(component(random) / 255.0, component(random) / 255.0,
                               component(random) / 255.0, 1.0);
    auto field = ui::UITextField::create(frame);
    field->setBackground(graphics::Image::filled(background));
    field->layer().setCornerRadius(3.0);
    field->setFont(graphics::Font::systemFont(26));
    field->setTextColor(graphics::Color(64 / 255.0, 64 / 255.0, 64 / 255.0, 1.0));
    field->setPlaceholder(placeholder);
    field->setDelegate(std::move(delegate));
    return field;
}

std::shared_ptr<ui::UILabel> CommonMethod::addLabel(const graphics::Rect& frame,
                                                    const std::string& title,
                                                    const graphics::Font& font) {
    auto label = ui::UILabel::create(frame);
    label->setText(title);
    label->setFont(font);
    label->setTextAlignment(graphics::TextAlignment::Left);
    return label;
}

void CommonMethod::viewAddGuestureRecognizer(const std::shared_ptr<ui::UIView>& view,
                                             std::weak_ptr<const void> target,
                                             std::function<void(ui::UIGestureRecognizer&)> action) {
    if (!view) return;
    view->addGestureRecognizer(
        std::make_shared<ui::UITapGestureRecognizer>(std::move(target), std::move(action)));
}

graphics::Size CommonMethod::sizeWithText(const std::optional<std::string>& text,
                                          const graphics::Font& font) {
    if (!text) return {};
    return graphics::TextMeasurer::current()->measure(
        *text, font, graphics::Size{graphics::kUnlimited, graphics::kUnlimited},
        graphics::LineBreakMode::CharWrap);
}

void CommonMethod::sortArray(Value& array, const std::string& key, bool ascending) {
    if (!array.isArray()) return;
    platform::Array& items = array.mutableArray();
    std::stable_sort(items.begin(), items.end(), [&](const Value& a, const Value& b) {
        return ascending ? lessThan(a[key], b[key]) : lessThan(b[key], a[key]);
    });
}

// ---- Device and system ----

std::string CommonMethod::deviceString() {
    static const std::pair<const char*, const char*> kNames[] = {
        {"iPhone1,1", "iPhone 1G"},        {"iPhone1,2", "iPhone 3G"},
        {"iPhone2,1", "iPhone 3GS"},       {"iPhone3,1", "iPhone 4"},
        {"iPhone4,1", "iPhone 4S"},        {"iPhone5,2", "iPhone 5"},
        {"iPhone3,2", "Verizon iPhone 4"}, {"iPod1,1", "iPod Touch 1G"},
        {"iPod2,1", "iPod Touch 2G"},      {"iPod3,1", "iPod Touch 3G"},
        {"iPod4,1", "iPod Touch 4G"},      {"iPad1,1", "iPad"},
        {"iPad2,1", "iPad 2 (WiFi)"},      {"iPad2,2", "iPad 2 (GSM)"},
        {"iPad2,3", "iPad 2 (CDMA)"},      {"i386", "Simulator"},
        {"x86_64", "Simulator"},
    };
    std::string machine = platform::Device::machine();
    for (const auto& [id, name] : kNames)
        if (machine == id) return name;
    platform::log("NOTE: Unknown device type: " + machine);
    return machine;
}

bool CommonMethod::is7System() { return platform::Device::systemVersionNumber() >= 7; }
bool CommonMethod::is6System() { return platform::Device::systemVersionNumber() >= 6; }

double CommonMethod::statusBarHeightFrom7() {
    if (!is7System()) return 0;
    return platform::ui::UIApplication::sharedApplication().statusBarFrame().size.height;
}

// ---- User profiles ----

UserProfile CommonMethod::formatUserProfileWithParam(const Value& param) {
    return UserProfileForms::profileFromReply(param);
}

std::vector<UserProfile> CommonMethod::userProfilesFromUserList(const Value& userList) {
    std::vector<UserProfile> profiles;
    if (const platform::Array* items = userList.arrayItems())
        for (const Value& item : *items) profiles.push_back(formatUserProfileWithParam(item));
    return profiles;
}

std::optional<UserProfile> CommonMethod::userProfileFromMemberList(
    const std::vector<UserProfile>& memberList, std::int32_t userID) {
    for (const UserProfile& profile : memberList)
        if (profile.userID() == userID) return profile;
    return std::nullopt;
}

namespace {

// The profiles the session holds: its user-data manager's list (the shared manager until the
// launch hands one to the session).
std::shared_ptr<UserDataManager::ProfileList> storedProfiles() {
    std::shared_ptr<UserDataManager> manager = AppManager::instance().userDM();
    if (!manager) manager = UserDataManager::defaultManager();
    return manager->userProfiles();
}

}  // namespace

std::shared_ptr<UserProfile> CommonMethod::userProfileWithUserID(std::int32_t userID) {
    auto stored = storedProfiles();
    if (!stored) return nullptr;
    for (const auto& profile : *stored)
        if (profile && profile->userID() == userID) return profile;
    return nullptr;
}

std::optional<datastore::UserBaseInfo> CommonMethod::userBaseInfoWithUserID(std::int32_t userID) {
    auto profile = userProfileWithUserID(userID);
    if (!profile) return std::nullopt;
    return userBaseInfoWithDictUserProfile(*profile);
}

std::vector<std::shared_ptr<UserProfile>> CommonMethod::userProfilesFromUserListWithUserInfo(
    const std::vector<std::int32_t>& userIDs) {
    std::vector<std::shared_ptr<UserProfile>> found;
    auto stored = storedProfiles();
    if (!stored) return found;
    for (const auto& profile : *stored) {
        if (!profile) continue;
        for (std::int32_t id : userIDs)
            if (profile->userID() == id) found.push_back(profile);
    }
    return found;
}

// ---- Update link ----

void CommonMethod::setUpdateOpener(UpdateOpener opener) {
    std::lock_guard lock(openerMutex());
    openerSlot() = std::move(opener);
}

void CommonMethod::update(const std::optional<std::string>& url) {
    if (!url || url->empty()) return;
    std::size_t colon = url->find(':');
    if (colon == std::string::npos) return;
    std::string scheme = url->substr(0, colon);
    if (!strings::hasPrefix(scheme, "itms-services")) return;
    UpdateOpener opener;
    {
        std::lock_guard lock(openerMutex());
        opener = openerSlot() ? openerSlot() : UpdateOpener(defaultUpdateOpener);
    }
    if (!opener(*url)) platform::log("Failed to open url:" + *url);
}

// ---- Contact records ----

datastore::UserBaseInfo CommonMethod::userBaseInfoWithUserProfile(const UserProfile& profile) {
    datastore::UserBaseInfo info;
    info.userID = profile.userID();
    info.isFriend = profile.isFriend();
    info.isDelete = profile.isDelete();
    info.isActivation = profile.isActivation();
    info.firstChar = profile.firstChar();
    info.groups = UserProfileForms::contactGroups(profile);
    return info;
}

datastore::UserBaseInfo CommonMethod::userBaseInfoWithDictUserProfile(const UserProfile& profile) {
    datastore::UserBaseInfo info = userBaseInfoWithUserProfile(profile);
    info.parseValueProperties();
    return info;
}

}  // namespace application
