#include "app/DefaultSettings.h"

#include "platform/foundation/Value.h"

namespace app {

using platform::Value;

// Addresses default to loopback, where a development server or the tests' stand-ins listen; a
// deployment's settings file names the real hosts. Shared secrets below are values a peer must
// use too; they are read by the code that needs them and never written to any log.
Value defaultSettings() {
    Value s = Value::dictionary();

    // Program: where the app home lives ("" = $XDG_DATA_HOME/pelmar or ~/.local/share/pelmar).
    s.set("appHome", "");
    // The application bundle: language folders with their texts, Info.plist, resources.
    s.set("bundlePath", PELMAR_RESOURCES_DIR);
    // The photo album: the folder saved pictures go to and the picture chooser opens at
    // ("" = the desktop's pictures folder, XDG_PICTURES_DIR, else ~/Pictures).
    s.set("photoAlbumFolder", "");

    // Application server: JSON envelopes over HTTP (UserService, CommonService, ...). The
    // built-in server base is the fallback when the user defaults hold no server address.
    s.set("appServerBaseURL", "http://127.0.0.1:8080");
    s.set("builtInServerBaseURL", "http://127.0.0.1:8080");
    // Its chat-group service listens on the application server's host, port 5036.
    s.set("chatGroupServiceBaseURL", "http://127.0.0.1:5036");

    // Side services of the application server family.
    s.set("postServiceBaseURL", "http://127.0.0.1:8080");
    // Order and customer-service messages: the service's host followed by /Pad/data.aspx.
    s.set("orderServiceURL", "http://127.0.0.1:9004/Pad/data.aspx");
    // The title of the business project list: the name of the client's business line.
    s.set("businessListTitle", "商业项目");
    // The member's own id at the customer-service message service (its posts' VipId, CreateBy
    // and LastUpdateBy) when the session holds none; empty: customer-service posts are refused.
    s.set("customerServiceVipID", "");
    // Online shop: must end with "/".
    s.set("shopBaseURL", "http://127.0.0.1:8080/");
    // Image upload page, port 5000 of the upload host.
    s.set("imageUploadURL", "http://127.0.0.1:5000/UploadImage.aspx");
    // Tag list of the post composer. The tag service is asked as one fixed account of the
    // deployment: its request carries these values (element name -> value) whoever is signed
    // in. The device's words are filled in; the account's own values (user, person, session,
    // class) are empty until a deployment's settings file names its account.
    s.set("tagListURL", "http://127.0.0.1:8080/TagService");
    const Value tagAccount = Value::dictionary({{"locale", "zh_CN"},
                                                {"plat", "iPhone"},
                                                {"channel", "2"},
                                                {"system", "iPhone OS"},
                                                {"version", "1.1.9"},
                                                {"device_token", ""},
                                                {"user_id", ""},
                                                {"user_name", ""},
                                                {"person_id", ""},
                                                {"user_type", "1"},
                                                {"session_id", ""},
                                                {"class_id", ""},
                                                {"class_name", ""},
                                                {"connect_id", ""}});
    s.set("tagListAccount", tagAccount);

    // Error-log collection server: base address; the uploader appends the page and query.
    s.set("errorLogBaseURL", "http://127.0.0.1:8080");
    // Host of the older form posts (phone_controller, FileUploadServlet).
    s.set("legacyFormHostURL", "http://127.0.0.1:8080");
    // Reverse geocoding: any service taking "latlng" and "sensor" and answering "results".
    s.set("reverseGeocodingBaseURL", "http://127.0.0.1:8080/geocode/json");

    // Web pages opened in the in-app browser or the system browser.
    // Each site's base address; the pages' paths (/Mobile/RetrievePasswordList.aspx,
    // /mobile/reg/followus.html, /Module/Property/propertyfee.html) are fixed.
    s.set("forgotPasswordSiteURL", "http://127.0.0.1:8080");
    s.set("followUsPageBaseURL", "http://127.0.0.1:8080");
    s.set("propertyFeePageBaseURL", "http://127.0.0.1:8080");
    s.set("weChatStoreURL", "http://127.0.0.1:8080/wechat");
    // Host word of the profile form page's submit links (http://<word>/?data=...); it must
    // match the word the form page uses.
    s.set("formPageCommandWord", "formsubmit");
    // Whether the chat tab shows its user-search button in the navigation bar (the sandbox
    // turns it on so the search can be reached; the app's bar carries only the add button).
    s.set("chatTabShowsUserSearch", false);

    // Office system: the default oaUrl when the login reply names none, and the base address
    // given to an HTML reply shown in place of the office login's JSON.
    s.set("officeBaseURL", "http://127.0.0.1:8080/oa");
    s.set("officeHTMLBaseURL", "http://127.0.0.1:8080/oa/");

    // Test sign-in of the session holder: server, action path and account. The account is
    // empty unless a deployment's settings file provides one.
    s.set("testServerBaseURL", "http://127.0.0.1:8080");
    s.set("testSignInPath", "/phone_controller?action=signin");
    s.set("testAccountUserName", "");
    s.set("testAccountPassword", "");

    // This deployment's identity towards the servers.
    s.set("customerId", "0123456789abcdef0123456789abcdef");     // 32 lowercase hex digits
    s.set("defaultUserId", "fedcba9876543210fedcba9876543210");  // 32 lowercase hex digits
    // Fixed six-digit number mixed into the connection identifier.
    s.set("connectionIdNumber", "100001");

    // Texts shown to members.
    s.set("shareText", "推荐您使用会员应用，下载地址：http://127.0.0.1:8080/download");
    // The page a WeChat invitation links to.
    s.set("sharePageURL", "http://127.0.0.1:8080/download");
    s.set("businessLineTitle", "业务资讯");
    s.set("contactName", "会员服务中心");
    s.set("contactPhone", "电话:000-00000000");
    s.set("contactAddress", "地址");
    s.set("contactPostcode", "邮编:000000");
    s.set("contactSupport", "技术支持: support@example.com");

    // Third-party services: WeChat sharing ("wx" + 16 lowercase hex digits) and usage
    // analytics (24 lowercase hex digits).
    s.set("weChatAppId", "wx0123456789abcdef");
    s.set("analyticsAppKey", "0123456789abcdef01234567");

    // Device profile the screens branch on (model, OS version, 4-inch screen).
    s.set("deviceMachine", "iPhone6,1");
    s.set("deviceModelName", "iPhone 5S");
    s.set("deviceOSVersion", "7.0");
    s.set("screenWidth", 320);
    s.set("screenHeight", 568);
    s.set("preferredLanguage", "zh-Hans");
    // Whether the phone uses the machine's camera, where it has one (a video capture device).
    // Its lens is not read: in the window a file chooser stands in for what it would see, so
    // the camera's photo flow can be tried too.
    s.set("deviceCamera", false);

    // Messaging: the login server the app hands to the kit, and the kit's application key
    // (36 characters, 8-4-4-4-12 lowercase hex groups).
    s.set("messagingLoginServer", "127.0.0.1");
    s.set("messagingLoginPort", 8888);
    s.set("messagingAppKey", "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    // The kit's own fallbacks: login server when none is configured, and the portal base
    // (plain HTTP, port 8001, path /AppPortlet/) until a login names another.
    s.set("kitBuiltInLoginServer", "127.0.0.1");
    s.set("kitPortalBaseURL", "http://127.0.0.1:8001/AppPortlet/");
    // The kit's 24-byte constant XORed with the session's user key (48 hex digits); the
    // login server must use the same.
    s.set("kitSessionKeyConstantHex", "5a3c96e1f0b2d4c6a8e17f3b5d9c2e4a6b8d0f1e3c5a7b9d");

    // Cipher keys of the app's helpers, shared with their peers.
    // Triple DES helper: 24 ASCII characters of key, 8 of initialisation vector.
    s.set("tripleDESKey", "PelmarTripleDESKey24Char");
    s.set("tripleDESIV", "PelmarIV");
    // The password cipher of the stored transfer queue (AES-256-CBC): 29 ASCII characters. An
    // empty value stores no password. Archives written with one key are read only with the
    // same key, so it must keep its value once queues are stored.
    s.set("accountCipherKey", "Mq2vNw8rLs5tYb3xCz7hGd4kJp9wR");

    return s;
}

}  // namespace app
