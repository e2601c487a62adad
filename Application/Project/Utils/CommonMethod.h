#pragma once
// CommonMethod: the shell's shared helpers. A single instance remembers the screen on which
// every other screen is pushed and the app's object context; class operations serve screens
// all over the app:
//   - requests: an HTML5 page's callback back into a request envelope, the URL text coding the
//     pages use, the order, message and shop service URLs, a blocking JSON POST, the push token;
//   - navigation, local folders and file names, time texts, image drawing and saving, device
//     names, small view factories, user-profile conversions and the update link.
//
// Values put into a query are escaped as query values, so an id or a user's text can never add
// parameters of its own. File names made from server text (URLs, ids) are flattened to one name
// ("/", ":" and "." become "_"), capped at the file system's name length and checked to stay in
// their folder. An update link from a server is never opened or run here: it goes to the update
// opener, which by default hands it to the platform's URL opener (recorded, never carried out).
//
// Main thread, except writeImage with a completion (background work, completion on the main
// queue) and the image download (reports on the starting thread's run loop).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Application/Project/Model/UserProfile.h"
#include "DataStore/Model/UserBaseInfo.h"
#include "platform/foundation/Value.h"

namespace platform {
class FileDownload;
class FileDownloadDelegate;
class ManagedObjectContext;
namespace graphics {
class Color;
class Font;
class Image;
struct EdgeInsets;
struct Rect;
struct Size;
}  // namespace graphics
namespace ui {
class UIButton;
class UIControl;
class UIGestureRecognizer;
class UILabel;
class UINavigationController;
class UITextField;
class UITextFieldDelegate;
class UIView;
class UIViewController;
}  // namespace ui
}  // namespace platform

namespace application {

class CustomeAlertView;
class CustomeAlertViewDelegate;

class CommonMethod {
  public:
    using ImageRef = std::shared_ptr<const platform::graphics::Image>;

    // ---- The shared instance ----
    static CommonMethod& getInstance();
    // The home container: every pushed screen goes on its navigation controller. Not owned.
    std::shared_ptr<platform::ui::UIViewController> navigationRootViewController() const;
    void setNavigationRootViewController(const std::shared_ptr<platform::ui::UIViewController>& c);
    const std::shared_ptr<platform::ManagedObjectContext>& MOC() const { return moc_; }
    void setMOC(std::shared_ptr<platform::ManagedObjectContext> moc) { moc_ = std::move(moc); }

    // ---- Navigation ----
    // Shows the root screen's view and pushes the screen on its navigation controller.
    static void pushViewController(const std::shared_ptr<platform::ui::UIViewController>& screen,
                                   bool animated);
    // Hides the root screen's view and pops the top screen, animated.
    static void popViewController();
    static std::shared_ptr<platform::ui::UINavigationController> getNavigationController();

    // ---- Folders and file names ----
    static std::string getLocalImageFolder();
    static std::string getLocalDownloadFolder();
    static std::string getLocalTrainingDownloadFolder();
    static bool isExist(const std::string& path);
    // The text with "/", ":" and "." replaced by "_"; nothing for a value that is not a text.
    static std::optional<std::string> convertURLToLocal(const platform::Value& url);
    // "<flattened URL>_<flattened id>", capped at the longest file name.
    static std::optional<std::string> convertURLToLocal(const platform::Value& url,
                                                        const std::string& id);
    // The image folder joined with convertURLToLocal(url, id); nothing for no URL, or for a
    // name that would not stay in the folder.
    static std::optional<std::string> getLocalDownloadFileName(const platform::Value& url,
                                                               const std::string& id);
    static std::optional<std::string> getLocalDownloadFileName(const platform::Value& url);
    // The local file of a training chapter: "<training>/<flattened URL>_<id>" with ".mp4"
    // when the URL's extension is mp4 (in any case).
    static std::string getChapterFilePath(const std::string& chapterFileURL,
                                          std::int64_t chapterID);
    // "<training>/<the URL's last component after its last backslash>"; nothing when that
    // name is empty or would leave the folder.
    static std::optional<std::string> getChapterZipFilePath(const std::string& chapterFileURL);
    // The tables the clear-cache command empties, in order.
    static std::vector<std::string> tableNames();
    // A new message id: a UUID in lower case without dashes (32 hex digits).
    static std::string messageIdFromUUID();
    // A new UUID as upper-case hex with dashes.
    static std::string GetUUID();
    // MD5 of the text's UTF-8 bytes as 32 lower-case hex digits.
    static std::string hashStringAsMD5(std::string_view text);
    // Absent for JSON null and the text "<null>"; otherwise the value.
    static platform::Value isNull(const platform::Value& value);

    // ---- Times (seconds since 1970; device time zone) ----
    static double getCurrentTimeSince1970();
    static double timestampOfCurrent();
    // "yyyy-MM-dd HH:mm:ss.SSS"
    static std::string stringForNow();
    static std::string convertLongTimeToString(double seconds);
    // "yyyy-MM-dd"
    static std::string convertLongTimeToCircleMarketingString(double seconds);
    // "MM-dd HH:mm:ss"
    static std::string getShortTime1(double seconds);
    // "yyyy-MM-dd" of now plus the days.
    static std::string getDateFromNow(int days);
    // Lists: "HH:mm" today, "昨天" yesterday, "MM-dd" before; ahead "N分钟后/小时后/天后".
    static std::string getFormatedTime(double seconds);
    // Chats: "MM/dd HH:mm" for the past and now; ahead as in lists.
    static std::string getChatFormatedTime(double seconds);

    // ---- Images (off-screen bitmaps at scale 1) ----
    static ImageRef createImageWithColor(const platform::graphics::Color& color);
    // An image of the rectangle's size with the rectangle, at its own origin, filled.
    static ImageRef createImageWithColor(const platform::graphics::Color& color,
                                         const platform::graphics::Rect& rect);
    // An image of the region's size, the image drawn into the region rectangle.
    static ImageRef drawImageToRect(const ImageRef& image,
                                    const platform::graphics::Rect& regionRect);
    static ImageRef drawImageToRect(const ImageRef& image,
                                    const platform::graphics::Rect& imageRect,
                                    const platform::graphics::Rect& regionRect);
    // The mask drawn into its rectangle first, the image over it.
    static ImageRef drawImageToRect(const ImageRef& image,
                                    const platform::graphics::Rect& imageRect,
                                    const ImageRef& maskImage,
                                    const platform::graphics::Rect& maskImageRect,
                                    const platform::graphics::Rect& regionRect);
    // The part of the bitmap inside the rectangle (pixels; orientation and scale ignored).
    static ImageRef regionImage(const ImageRef& image, const platform::graphics::Rect& rect);
    static ImageRef scaleImage(const ImageRef& image, double scale);
    // PNG for a path whose extension is exactly "png", JPEG at the smallest size otherwise;
    // written whole or not at all. True only when the file was written.
    static bool writeImage(const ImageRef& image, const std::string& path);
    // The same as JPEG on a background queue; the completion runs on the main queue with
    // whether the file was written.
    static void writeImage(const ImageRef& image, const std::string& path,
                           std::function<void(bool)> completion);
    // A file already at the local path: the completion runs at once. Otherwise the URL is
    // downloaded to the path (resuming "<path>.tmp") and the delegate hears the outcome; the
    // completion is not called then. Returns the download, if one was started.
    static std::shared_ptr<platform::FileDownload> loadImageWithURL(
        const std::string& url, std::weak_ptr<platform::FileDownloadDelegate> delegate,
        const std::string& localName, const std::function<void()>& finished);
    // The picture name a shared card's thumbnail comes from: none.
    static std::optional<std::string> getAppIcon() { return std::nullopt; }

    // ---- Views ----
    static std::shared_ptr<platform::ui::UIButton> addButton(
        std::weak_ptr<const void> target, const platform::graphics::Rect& frame,
        const std::string& title, std::function<void(platform::ui::UIControl&)> action);
    static std::shared_ptr<platform::ui::UITextField> addTextField(
        std::weak_ptr<platform::ui::UITextFieldDelegate> delegate,
        const platform::graphics::Rect& frame, const platform::graphics::EdgeInsets& edgeInsets,
        const std::string& placeholder);
    static std::shared_ptr<platform::ui::UILabel> addLabel(const platform::graphics::Rect& frame,
                                                           const std::string& title,
                                                           const platform::graphics::Font& font);
    static void viewAddGuestureRecognizer(
        const std::shared_ptr<platform::ui::UIView>& view, std::weak_ptr<const void> target,
        std::function<void(platform::ui::UIGestureRecognizer&)> action);
    // The text's size with no limit, wrapping at characters; zero for no text.
    static platform::graphics::Size sizeWithText(const std::optional<std::string>& text,
                                                 const platform::graphics::Font& font);
    // Shows the one-button notice with the title and tip; the delegate hears the OK press and
    // then lets go of the notice it is handed.
    static std::shared_ptr<CustomeAlertView> showAlert(
        std::weak_ptr<CustomeAlertViewDelegate> delegate, const std::string& title,
        const std::string& tip);
    // Sorts an array of dictionaries in place by the key's values.
    static void sortArray(platform::Value& array, const std::string& key, bool ascending);

    // ---- Device and system ----
    // The device name for the hardware identifier; an unknown identifier comes back as is.
    static std::string deviceString();
    static bool is7System();
    static bool is6System();
    // What a screen's height arithmetic takes off for the status bar: its height from system 7
    // on, where a screen's view is made as tall as the screen and laid out below the status bar
    // as well as the navigation bar; 0 below 7, where the view is made below the status bar.
    static double statusBarHeightFrom7();

    // ---- User profiles ----
    static UserProfile formatUserProfileWithParam(const platform::Value& param);
    static std::vector<UserProfile> userProfilesFromUserList(const platform::Value& userList);
    // The contact record of a profile: one group per property group (names and shown values),
    // the flags, and the named fields read from the groups (card: portrait, Chinese and English
    // name, company, department, position, city, address; contact: phone, WeChat id, e-mail).
    static datastore::UserBaseInfo userBaseInfoWithDictUserProfile(const UserProfile& profile);
    // The same record with the groups only: the named fields stay empty.
    static datastore::UserBaseInfo userBaseInfoWithUserProfile(const UserProfile& profile);
    static std::optional<UserProfile> userProfileFromMemberList(
        const std::vector<UserProfile>& memberList, std::int32_t userID);
    // The first stored profile (the user-data manager's list) with that user id.
    static std::shared_ptr<UserProfile> userProfileWithUserID(std::int32_t userID);
    // The contact record of that stored profile (as userBaseInfoWithDictUserProfile); none
    // when no profile of that id is stored.
    static std::optional<datastore::UserBaseInfo> userBaseInfoWithUserID(std::int32_t userID);
    // The stored profiles whose user id is among the ids, in stored order, once per match.
    static std::vector<std::shared_ptr<UserProfile>> userProfilesFromUserListWithUserInfo(
        const std::vector<std::int32_t>& userIDs);

    // ---- Update link ----
    // Receives an over-the-air install link; answers whether it was taken.
    using UpdateOpener = std::function<bool(const std::string& url)>;
    // An empty opener restores the default.
    static void setUpdateOpener(UpdateOpener opener);
    // A present, non-empty link whose scheme begins with "itms-services" goes to the opener;
    // anything else is ignored.
    static void update(const std::optional<std::string>& url);

    // ---- Placeholders of the original's unused operations ----
    static void preferenceFTPSettings() {}
    static bool uploadUserProfileImageWithImage(const ImageRef&) { return true; }
    static platform::Value listWithParam(const platform::Value&) { return {}; }
    static platform::Value listWithParam(const platform::Value&, const std::string&) { return {}; }
    static platform::Value imageList() { return {}; }

    // ---- Requests ----
    // The text after the last "=" (the whole text when there is none).
    static std::string JSONStringFromURL(std::string_view url);
    // The parsed JSON; absent when the text is not JSON.
    static platform::Value dictionaryFromJSONString(std::string_view json);
    static platform::Value dictionaryFromURL(std::string_view url);

    // Space becomes "+", A-Z a-z 0-9 - . _ ~ stay, every other UTF-8 byte becomes %XX.
    static std::string encodeURLWithURL(std::string_view text);
    // "+" becomes a space, then escapes are decoded as UTF-8; nullopt for a broken escape or
    // bytes that are not UTF-8.
    static std::optional<std::string> decodeURLWithURL(std::string_view text);

    // A page's parsed callback (with "ReqContent" and the form's data) as a request envelope.
    static platform::Value encapsulationReqContentWithParam(const platform::Value& param);
    static platform::Value encapsulationReqContentWithParam(const platform::Value& param,
                                                            std::int64_t invokeType);

    // Order and customer-service message service (its address is a setting).
    static std::string URLForGetOrderList(const std::string& customerId, int page, int pageSize,
                                          std::int64_t timestamp, int status);
    static std::string URLForGetUserMessageList(const std::string& customerId,
                                                const std::string& unitId,
                                                const std::string& userId, std::int64_t timestamp,
                                                int pageSize, int displayIndexLast);
    // Ends with "&", as the service expects.
    static std::string URLForSubmitUserMessage(const std::string& customerId,
                                               const std::string& unitId,
                                               const std::string& userId);
    // The online shop: the common dictionary with the customer id, and the special one.
    static std::string URLForServiceWithAction(const std::string& action,
                                               const platform::Value& specialParam);
    static std::string URLForO2OLogin(const std::string&, const std::string&, const std::string&) {
        return std::string();
    }

    // Posts the data's JSON ("text/json", 60 s) and waits for the reply: `success` when it is
    // a JSON object whose "Code" is the text "200", `failed` in every other case. Both run on
    // the calling thread before this returns. On the main thread the run loop goes on running
    // meanwhile (timers, input, drawing and other exchanges carry on), so a caller must expect
    // its own screen to be used, or left, during the call; another thread is blocked.
    static void sendWithPostMethod(const std::string& url, const platform::Value& requestData,
                                   const std::function<void()>& success,
                                   const std::function<void()>& failed);
    // Sends the push token to the online shop (blocking) and logs the outcome.
    static void commitDeviceToken();

    CommonMethod(const CommonMethod&) = delete;
    CommonMethod& operator=(const CommonMethod&) = delete;

  private:
    CommonMethod() = default;
    std::weak_ptr<platform::ui::UIViewController> navigationRoot_;
    std::shared_ptr<platform::ManagedObjectContext> moc_;
};

}  // namespace application
