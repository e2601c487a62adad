#include "tpvlib/Network/TpvAsyncConnectorFacade.h"

#include <optional>

#include "platform/foundation/Strings.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "tpvlib/Network/TpvConnectorDelegate.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"

namespace tpvlib {

using platform::Bytes;
using platform::Value;

namespace {

constexpr const char* kPhotoPartHead =
    "Content-Disposition:form-data; name=\"attach\"; filename=\"pic.jpg\"; "
    "Content-Type:application/octet-stream\r\n\r\n";
constexpr const char* kAppVersion = "1.1.9";
constexpr const char* kPlat = "iPhone";

TpvAsyncConnectorFacade::CommonInfoEncoder& encoderSlot() {
    static TpvAsyncConnectorFacade::CommonInfoEncoder encoder;
    return encoder;
}

void append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

std::string uploadServlet() {
    return TpvSystemInfoManager::instance().hostUrl() + "/FileUploadServlet";
}

// The values every named form draws from the session.
struct Session {
    TpvSystemInfoManager& info = TpvSystemInfoManager::instance();
    std::string session() const { return info.sessionId(); }
    std::string userId() const { return std::to_string(static_cast<long long>(info.userId())); }
    std::string lang() const { return info.currentLanguageDesc(); }
    std::string personId() const { return info.personId(); }
    std::string userName() const { return info.username(); }
    std::string userType() const { return std::to_string(info.userType()); }
    bool locationKnown() const { return info.latitude() != 0 || info.longitude() != 0; }
    std::string latitude() const { return std::to_string(info.latitude()); }
    std::string longitude() const { return std::to_string(info.longitude()); }
};

Value form(const char* action) { return Value::dictionary({{"action", action}, {"plat", kPlat}}); }

}  // namespace

std::shared_ptr<TpvAsyncConnectorFacade> TpvAsyncConnectorFacade::create(
    std::shared_ptr<TpvConnectorDelegate> delegate, std::int32_t interactionContentType) {
    return std::make_shared<TpvAsyncConnectorFacade>(std::move(delegate), interactionContentType);
}

TpvAsyncConnectorFacade::TpvAsyncConnectorFacade(std::shared_ptr<TpvConnectorDelegate> delegate,
                                                 std::int32_t interactionContentType)
    : TpvConnector(std::move(delegate), interactionContentType) {}

void TpvAsyncConnectorFacade::setCommonInfoEncoder(CommonInfoEncoder encoder) {
    encoderSlot() = std::move(encoder);
}

// ---- The screens' requests ----

void TpvAsyncConnectorFacade::fetchGets(const std::string& url) { asyncGet(url, true); }

void TpvAsyncConnectorFacade::postCommonInfoDic(const Value& parameters, const std::string& url) {
    const CommonInfoEncoder& encoder = encoderSlot();
    if (!encoder) {
        TPV_LOG("No request envelope encoder is installed; %s not sent", url.c_str());
        if (auto d = delegate()) d->connectFailed(std::nullopt, url, interactionContentType());
        return;
    }
    std::string json = platform::strings::sanitizeUTF8(encoder(parameters));
    post(url, Bytes(json.begin(), json.end()));
}

void TpvAsyncConnectorFacade::uploadImage(const ImageRef& image, const std::string& url,
                                          const Value& fields) {
    Bytes body;
    assembleImageContentData(fields, image, body);
    postImageWithUrl(url, body);
}

Bytes& TpvAsyncConnectorFacade::assembleContentData(const Value& fields, const ImageRef& photo,
                                                    Bytes& originalData) {
    std::string head = TpvCommonUtils::convertParaToHttpBodyStr(fields);
    std::optional<Bytes> jpeg;
    if (photo) {
        jpeg = platform::graphics::ImageIO::encodeJPEG(*photo, kPhotoJPEGQuality);
        if (!jpeg) TPV_LOG("The photo of a form post could not be encoded; sent without it");
    }
    if (jpeg) {
        head += "--";
        head += kFormBoundary;
        head += "\r\n";
        head += kPhotoPartHead;
    }
    append(originalData, platform::strings::sanitizeUTF8(head));
    if (jpeg) originalData.insert(originalData.end(), jpeg->begin(), jpeg->end());
    append(originalData, "\r\n--");
    append(originalData, kFormBoundary);
    append(originalData, "--\r\n");
    return originalData;
}

Bytes& TpvAsyncConnectorFacade::assembleImageContentData(const Value& fields, const ImageRef& photo,
                                                         Bytes& originalData) {
    return assembleContentData(fields, photo, originalData);
}

// ---- Named GETs ----

void TpvAsyncConnectorFacade::fetchHost(const std::string& url) { asyncGet(url, false); }
void TpvAsyncConnectorFacade::fetchImage(const std::string& url) { asyncGet(url, false); }
void TpvAsyncConnectorFacade::fetchNews(const std::string& url) { asyncGet(url, false); }
void TpvAsyncConnectorFacade::fetchCurrentCity(const std::string& url) { asyncGet(url, false); }
void TpvAsyncConnectorFacade::fetchFeeds(const std::string& url) { asyncGet(url, false); }
void TpvAsyncConnectorFacade::fetchQuestions(const std::string& url) { asyncGet(url, false); }
void TpvAsyncConnectorFacade::fetchGetsWithoutAlert(const std::string& url) {
    asyncGet(url, false);
}
void TpvAsyncConnectorFacade::fetchUserProfile(const std::string& url) { asyncGet(url, true); }
void TpvAsyncConnectorFacade::fetchUserInfoFromLinkedin(const std::string& url) {
    asyncGet(url, true);
}
void TpvAsyncConnectorFacade::confirmBindLinkedin(const std::string& url) { asyncGet(url, true); }
void TpvAsyncConnectorFacade::fetchComments(const std::string& url) { asyncGet(url, true); }
void TpvAsyncConnectorFacade::likeItem(const std::string& url) { asyncGet(url, true); }
void TpvAsyncConnectorFacade::checkin(const std::string& url) { asyncGet(url, true); }
void TpvAsyncConnectorFacade::favoriteItem(const std::string& url) { asyncGet(url, true); }
void TpvAsyncConnectorFacade::fetchPlaces(const std::string& url) { asyncGet(url, true); }
void TpvAsyncConnectorFacade::fetchCountries(const std::string& url) { asyncGet(url, true); }
void TpvAsyncConnectorFacade::deleteFeeds(const std::string& url) { asyncGet(url, true); }
void TpvAsyncConnectorFacade::deleteComment(const std::string& url) { asyncGet(url, true); }
void TpvAsyncConnectorFacade::deleteQuestion(const std::string& url) { asyncGet(url, true); }
void TpvAsyncConnectorFacade::fetchLikers(const std::string& url) { asyncGet(url, true); }
void TpvAsyncConnectorFacade::fetchCheckedinAlumnus(const std::string& url) { asyncGet(url, true); }
void TpvAsyncConnectorFacade::fetchSNSFriends(const std::string& url) { asyncGet(url, true); }
void TpvAsyncConnectorFacade::fetchNearbyGroups(const std::string& url) { asyncGet(url, true); }
void TpvAsyncConnectorFacade::fetchRecommendedItems(const std::string& url) { asyncGet(url, true); }
void TpvAsyncConnectorFacade::fetchNearbyItems(const std::string& url) { asyncGet(url, true); }
void TpvAsyncConnectorFacade::fetchAlbumPhoto(const std::string& url) { asyncGet(url, true); }
void TpvAsyncConnectorFacade::fetchUserMetaData(const std::string& url) { asyncGet(url, true); }
void TpvAsyncConnectorFacade::fetchNearbyItemDetail(const std::string& url) { asyncGet(url, true); }
void TpvAsyncConnectorFacade::verifyUser(const std::string& url, bool showAlertMsg) {
    asyncGet(url, showAlertMsg);
}

// ---- Older form posts ----

void TpvAsyncConnectorFacade::uploadItem(const std::string& url, const Value& fields,
                                         const ImageRef& photo) {
    Bytes body;
    assembleContentData(fields, photo, body);
    post(url, body);
}

void TpvAsyncConnectorFacade::uploadItem(const Value& fields, const ImageRef& photo) {
    uploadItem(TpvCommonUtils::assembleUrl(std::nullopt), fields, photo);
}

void TpvAsyncConnectorFacade::sendPost(const std::string& content, const std::string& groupId,
                                       const std::string& tagIds, const std::string& placeId,
                                       const std::string& placeName, const std::string& cityId,
                                       const ImageRef& photo) {
    (void)cityId;  // the session's city goes out, as the server expects
    Session s;
    Value f = form("submit_post");
    f.set("session", s.session());
    f.set("version", kAppVersion);
    f.set("user_id", s.locationKnown() ? s.userId() : s.personId());
    f.set("group_id", groupId);
    f.set("city_id", std::to_string(static_cast<long long>(s.info.cityId())));
    f.set("is_suggest", "0");
    f.set("locationType", "3");
    f.set("lang", s.lang());
    f.set("tag_ids", tagIds);
    f.set("text", content);
    if (s.locationKnown() && !placeId.empty() && !placeName.empty()) {
        f.set("place_id", placeId);
        f.set("place_address", placeName);
        f.set("lat", s.latitude());
        f.set("long", s.longitude());
    }
    uploadItem(uploadServlet(), f, photo);
}

void TpvAsyncConnectorFacade::sendPost(const std::string& content, const std::string& tagIds,
                                       const std::string& placeName, const ImageRef& photo,
                                       int postType, const std::string& groupId) {
    Session s;
    Value f = form("submit_post");
    f.set("item_id", groupId);
    f.set("host_id", groupId);
    f.set("tag_ids", tagIds);
    f.set("type_id", std::to_string(postType));
    f.set("session", s.session());
    f.set("version", kAppVersion);
    f.set("user_id", s.personId());
    f.set("user_name", s.userName());
    f.set("user_type", s.userType());
    f.set("message", content);
    if (s.locationKnown() && !placeName.empty()) {
        f.set("place", placeName);
        f.set("latitude", s.latitude());
        f.set("longitude", s.longitude());
    }
    uploadItem(uploadServlet(), f, photo);
}

void TpvAsyncConnectorFacade::sendChat(const std::string& reqContent) {
    uploadItem(TpvSystemInfoManager::instance().hostUrl() + "/phone_controller?action=submit_pr",
               Value::dictionary({{"ReqContent", reqContent}}), nullptr);
}

void TpvAsyncConnectorFacade::modifyUserIcon(const ImageRef& image) {
    Session s;
    Value f = form("submit_wap_user_avatar");
    f.set("locale", s.lang());
    f.set("session", s.session());
    f.set("version", kAppVersion);
    f.set("user_id", s.userId());
    f.set("person_id", s.personId());
    f.set("user_name", s.userName());
    f.set("user_type", s.userType());
    uploadItem(uploadServlet(), f, image);
}

void TpvAsyncConnectorFacade::sendServiceItemComment(const std::string& comment,
                                                     const std::string& itemId,
                                                     const std::string& brandId) {
    if (itemId.empty()) return;
    Session s;
    Value f = form("service_comment_submit");
    f.set("version", kAppVersion);
    f.set("user_name", s.userName());
    f.set("person_id", s.personId());
    f.set("service_id", itemId);
    f.set("channel_id", brandId);
    f.set("message", comment);
    f.set("locale", s.lang());
    uploadItem(f, nullptr);
}

void TpvAsyncConnectorFacade::sendBrandComment(const std::string& comment,
                                               const std::string& brandId) {
    if (brandId.empty()) return;
    Session s;
    Value f = form("service_comment_submit");
    f.set("version", kAppVersion);
    f.set("user_name", s.userName());
    f.set("person_id", s.personId());
    f.set("channel_id", brandId);
    f.set("message", comment);
    f.set("locale", s.lang());
    uploadItem(f, nullptr);
}

void TpvAsyncConnectorFacade::sendServiceProviderComment(const std::string& comment,
                                                         const std::string& providerId) {
    if (providerId.empty()) return;
    Session s;
    Value f = form("service_provider_comment_submit");
    f.set("session", "");
    f.set("version", kAppVersion);
    f.set("user_id", s.userId());
    f.set("service_provider_id", providerId);
    f.set("message", comment);
    f.set("locale", s.lang());
    uploadItem(f, nullptr);
}

void TpvAsyncConnectorFacade::checkABContactsJoinStatus(const std::string& emails) {
    Session s;
    Value f = form("user_exist_check_email");
    f.set("session", s.session());
    f.set("version", kAppVersion);
    f.set("user_id", s.userId());
    f.set("emails", emails);
    f.set("lang", s.lang());
    uploadItem(uploadServlet(), f, nullptr);
}

void TpvAsyncConnectorFacade::inviteByAddressbookPhoneNumbers(const std::string& phoneNumbers) {
    Session s;
    Value f = form("invite_friends");
    f.set("version", kAppVersion);
    f.set("user_id", s.userId());
    f.set("mobile", phoneNumbers);
    uploadItem(uploadServlet(), f, nullptr);
}

void TpvAsyncConnectorFacade::inviteByAddressbookEmails(const std::string& emails) {
    Session s;
    Value f = form("invite_friends");
    f.set("version", kAppVersion);
    f.set("user_id", s.userId());
    f.set("email", emails);
    uploadItem(uploadServlet(), f, nullptr);
}

void TpvAsyncConnectorFacade::inviteByAddressbookEmails(const std::string& emails,
                                                        const std::string& phoneNumbers) {
    Session s;
    Value f = form("invite_friends");
    f.set("version", kAppVersion);
    f.set("user_id", s.userId());
    f.set("email", emails);
    f.set("mobile", phoneNumbers);
    uploadItem(uploadServlet(), f, nullptr);
}

namespace {

Value userInfoUpdate() {
    Session s;
    Value f = form("user_info_update");
    f.set("session", s.session());
    f.set("version", kAppVersion);
    f.set("user_id", s.userId());
    f.set("lang", s.lang());
    return f;
}

}  // namespace

void TpvAsyncConnectorFacade::updateUserNationality(std::int64_t countryId) {
    Value f = userInfoUpdate();
    f.set("country_id", std::to_string(static_cast<long long>(countryId)));
    uploadItem(uploadServlet(), f, nullptr);
}

void TpvAsyncConnectorFacade::updateUserPhoto(const ImageRef& image) {
    uploadItem(uploadServlet(), userInfoUpdate(), image);
}

void TpvAsyncConnectorFacade::updateUserLivingYears(const std::string& livingYears) {
    Value f = userInfoUpdate();
    f.set("living_years", livingYears);
    uploadItem(uploadServlet(), f, nullptr);
}

void TpvAsyncConnectorFacade::updateUserLivingCity(std::int64_t cityId) {
    Value f = userInfoUpdate();
    f.set("city_id", std::to_string(static_cast<long long>(cityId)));
    uploadItem(uploadServlet(), f, nullptr);
}

void TpvAsyncConnectorFacade::updateUserUsername(const std::string& username) {
    Value f = userInfoUpdate();
    f.set("user_name", username);
    uploadItem(uploadServlet(), f, nullptr);
}

void TpvAsyncConnectorFacade::addPhotoForServiceItem(const ImageRef& image, std::int64_t itemId,
                                                     const std::string& caption) {
    Session s;
    Value f = form("service_photo_submit");
    f.set("session", "");
    f.set("person_id", s.personId());
    f.set("version", kAppVersion);
    f.set("service_id", std::to_string(static_cast<long long>(itemId)));
    f.set("message", caption);
    f.set("locale", s.lang());
    uploadItem(uploadServlet(), f, image);
}

void TpvAsyncConnectorFacade::addPhotoForServiceProvider(const ImageRef& image,
                                                         std::int64_t providerId,
                                                         const std::string& caption) {
    Session s;
    Value f = form("service_provider_photo_submit");
    f.set("session", "");
    f.set("user_id", s.userId());
    f.set("version", kAppVersion);
    f.set("service_provider_id", std::to_string(static_cast<long long>(providerId)));
    f.set("message", caption);
    f.set("lang", s.lang());
    uploadItem(f, image);
}

}  // namespace tpvlib
