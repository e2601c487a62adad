#pragma once
// CommonMethod: the shell's shared class-method helpers. This part builds requests: turning an
// HTML5 page's callback back into a request envelope, the URL text coding the pages use, the
// URLs of the order and customer-service message service and of the online shop, a blocking
// JSON POST and the push-token commit.
//
// Values put into a query are escaped as query values, so an id or a user's text can never add
// parameters of its own; ids made of letters and digits come out unchanged.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace application {

class DownloadRequestDelegate;

class CommonMethod {
  public:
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
    // the calling thread, which is blocked meanwhile.
    static void sendWithPostMethod(const std::string& url, const platform::Value& requestData,
                                   const std::function<void()>& success,
                                   const std::function<void()>& failed);
    // Sends the push token to the online shop (blocking) and logs the outcome.
    static void commitDeviceToken();

    // ---- Downloaded pictures and files ----

    // The app home's Documents/image and Documents/download folders.
    static std::string getLocalImageFolder();
    static std::string getLocalDownloadFolder();
    // The local file of a picture URL: in the image folder, the URL and the id joined by "_",
    // each with every "/", ":" and "." turned into "_" (so the name never leaves the folder).
    // A name longer than a file name may be is cut and made unique by its MD5 digest.
    // nullopt for no URL.
    static std::optional<std::string> getLocalDownloadFileName(
        const std::optional<std::string>& url, std::string_view id);
    // When the file exists, runs `finished` at once and does nothing more. Otherwise downloads
    // the URL (percent-escaped as UTF-8) on the main run loop into "<localName>.tmp", resuming a
    // partial one, and moves it to localName when complete; the delegate then hears
    // requestFinished (`finished` is not run after a download). A second call for a file being
    // downloaded joins that download.
    static void loadImageWithURL(const std::string& url,
                                 std::weak_ptr<DownloadRequestDelegate> delegate,
                                 const std::string& localName,
                                 const std::function<void()>& finished);
};

}  // namespace application
