#pragma once
// TpvAsyncConnectorFacade: the connector a screen creates for each asynchronous request, with
// the requests named: the screens' GET (with failure banners), the POST of the application's
// JSON envelope, the multipart image upload, and the framework's older named GETs and form
// posts to the legacy host (TpvSystemInfoManager's hostUrl).
//
// Multipart bodies use the boundary TPV_FORM_BOUNDARY_iOS, byte for byte as the servers expect:
//   field part   "--B\nContent-Disposition: form-data; name=\"<key>\"\r\n\r\n<value>\r\n"
//   photo part   "--B\r\nContent-Disposition:form-data; name=\"attach\"; filename=\"pic.jpg\";
//                 Content-Type:application/octet-stream\r\n\r\n" then the JPEG (quality 0.8)
//   closing      "\r\n--B--\r\n"
// Text is UTF-8, with bytes that are not UTF-8 replaced.
//
// The JSON envelope belongs to the application, which installs its encoder at start-up
// (setCommonInfoEncoder); until then postCommonInfoDic reports a failure without sending.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "tpvlib/Network/TpvConnector.h"

namespace platform::graphics {
class Image;
}

namespace tpvlib {

class TpvAsyncConnectorFacade : public TpvConnector {
  public:
    using ImageRef = std::shared_ptr<const platform::graphics::Image>;
    // Turns the call's parameters into the envelope's JSON text.
    using CommonInfoEncoder = std::function<std::string(const platform::Value& parameters)>;

    static constexpr double kPhotoJPEGQuality = 0.8;

    static std::shared_ptr<TpvAsyncConnectorFacade> create(
        std::shared_ptr<TpvConnectorDelegate> delegate, std::int32_t interactionContentType);
    TpvAsyncConnectorFacade(std::shared_ptr<TpvConnectorDelegate> delegate,
                            std::int32_t interactionContentType);

    static void setCommonInfoEncoder(CommonInfoEncoder encoder);

    // ---- The screens' requests ----
    void fetchGets(const std::string& url);
    void postCommonInfoDic(const platform::Value& parameters, const std::string& url);
    // Fields, photo part and closing, sent as multipart/form-data.
    void uploadImage(const ImageRef& image, const std::string& url, const platform::Value& fields);

    // Appends the field parts, the photo part (when there is a photo) and the closing line to
    // the buffer and returns it. The two names are one builder.
    static platform::Bytes& assembleContentData(const platform::Value& fields,
                                                const ImageRef& photo,
                                                platform::Bytes& originalData);
    static platform::Bytes& assembleImageContentData(const platform::Value& fields,
                                                     const ImageRef& photo,
                                                     platform::Bytes& originalData);
    using TpvConnector::assembleContentData;

    // ---- Named GETs: the URL unchanged, banners off ----
    void fetchHost(const std::string& url);
    void fetchImage(const std::string& url);
    void fetchNews(const std::string& url);
    void fetchCurrentCity(const std::string& url);
    void fetchFeeds(const std::string& url);
    void fetchQuestions(const std::string& url);
    void fetchGetsWithoutAlert(const std::string& url);
    // ---- Named GETs: banners on ----
    void fetchUserProfile(const std::string& url);
    void fetchUserInfoFromLinkedin(const std::string& url);
    void confirmBindLinkedin(const std::string& url);
    void fetchComments(const std::string& url);
    void likeItem(const std::string& url);
    void checkin(const std::string& url);
    void favoriteItem(const std::string& url);
    void fetchPlaces(const std::string& url);
    void fetchCountries(const std::string& url);
    void deleteFeeds(const std::string& url);
    void deleteComment(const std::string& url);
    void deleteQuestion(const std::string& url);
    void fetchLikers(const std::string& url);
    void fetchCheckedinAlumnus(const std::string& url);
    void fetchSNSFriends(const std::string& url);
    void fetchNearbyGroups(const std::string& url);
    void fetchRecommendedItems(const std::string& url);
    void fetchNearbyItems(const std::string& url);
    void fetchAlbumPhoto(const std::string& url);
    void fetchUserMetaData(const std::string& url);
    void fetchNearbyItemDetail(const std::string& url);
    void verifyUser(const std::string& url, bool showAlertMsg);

    // ---- Older form posts (multipart bodies sent under the JSON header fields) ----
    void uploadItem(const std::string& url, const platform::Value& fields, const ImageRef& photo);
    // To the legacy host's "/phone_controller".
    void uploadItem(const platform::Value& fields, const ImageRef& photo);
    void sendPost(const std::string& content, const std::string& groupId, const std::string& tagIds,
                  const std::string& placeId, const std::string& placeName,
                  const std::string& cityId, const ImageRef& photo);
    void sendPost(const std::string& content, const std::string& tagIds,
                  const std::string& placeName, const ImageRef& photo, int postType,
                  const std::string& groupId);
    void sendChat(const std::string& reqContent);
    void modifyUserIcon(const ImageRef& image);
    void sendServiceItemComment(const std::string& comment, const std::string& itemId,
                                const std::string& brandId);
    void sendBrandComment(const std::string& comment, const std::string& brandId);
    void sendServiceProviderComment(const std::string& comment, const std::string& providerId);
    void checkABContactsJoinStatus(const std::string& emails);
    void inviteByAddressbookPhoneNumbers(const std::string& phoneNumbers);
    void inviteByAddressbookEmails(const std::string& emails);
    void inviteByAddressbookEmails(const std::string& emails, const std::string& phoneNumbers);
    void updateUserNationality(std::int64_t countryId);
    void updateUserPhoto(const ImageRef& image);
    void updateUserLivingYears(const std::string& livingYears);
    void updateUserLivingCity(std::int64_t cityId);
    void updateUserUsername(const std::string& username);
    void addPhotoForServiceItem(const ImageRef& image, std::int64_t itemId,
                                const std::string& caption);
    void addPhotoForServiceProvider(const ImageRef& image, std::int64_t providerId,
                                    const std::string& caption);
};

}  // namespace tpvlib
