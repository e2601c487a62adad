#pragma once
// VocenMHttp: the client of the messaging service's HTTP portal (one instance, defalutHttp()).
// Each operation builds one request to the portal base address followed directly by a method
// name, tags it with its message type (6666 to 6699) and hands it to the hub's request queue;
// the hub hands the ended request back to messageHandleCenter(), which decodes the answer into
// the portal's result models (HttpResults.h) and posts one notification (VocenNotificationNames.h)
// whose "param" is the result record, valid only during the post.
//
// Every request operation answers false when its argument (or a required field) is missing
// and then sends nothing; true when the request was handed to the hub, was already under way,
// or was answered from the local cache at once.
//
// Safety: ids the server gives that become file names (ResID, photoResID, head values) must be
// plain names (VocenMLFileHelper::isPlainName) or nothing is fetched or moved; the password of
// a profile change always travels in the body, never in an address.
//
// Answers: an answer counts only when the request finished with status 200; its text, with
// every line break removed, is read as JSON ("parsed"); an empty text is parsed and carries no
// value; an answer whose JSON root is not of the kind the type reads counts as not parsed.
//
// The base address: the built-in one (a setting, setBuiltInServer()) until the login answer
// names another; CheckUpdate, ForgotPwd and RegMachine always go to the built-in one, without
// the identity headers. clear() cancels every request and drops the instance; the next
// defalutHttp() starts from the built-in address. A cancelled request is not answered, except
// one the application waits on (a media download, a picture upload): that one ends as a
// failure (VocenMFoundation::mwFdHttpCancelRequests).
//
// Thread: the kit's thread (the main run loop).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vocen/Network/VocenHttpRequest.h"
#include "platform/foundation/Value.h"

namespace vocen {

class VocenMessage;
class VocenProgressDelegate;
struct HttpPhotoURL;

class VocenMHttp : public VocenMHttpHandler, public std::enable_shared_from_this<VocenMHttp> {
  public:
    enum MessageType : int {
        kCheckUpdate = 6666,
        kForgotPwd = 6667,
        kRegMachine = 6668,
        kGetAppOption = 6669,
        kGetUser = 6671,
        kModifyUser = 6672,
        kGetRes = 6673,
        kGetRoomList = 6674,
        kMarking = 6680,
        kUploadPhoto = 6681,
        kGetRoomLog = 6682,
        kCreateRoom = 6683,
        kModifyRoom = 6684,
        kDelRoom = 6685,
        kGetUserList = 6686,
        kGetChatList = 6687,
        kAddFriend = 6688,
        kDelFriend = 6689,
        kSearchFriend = 6690,
        kGetFriend = 6691,
        kCheckRoom = 6692,
        kGetFile = 6693,
        kReport = 6694,
        kGetAppInfo = 6695,
        kGetPhotoURL = 6696,
        kGetNoticeList = 6697,
        kGetHistory = 6698,
        kDownloadImage = 6699,
    };
    // The largest search index sent.
    static constexpr std::uint32_t kMaxSearchIndex = 160;

    // ---- Argument records ----
    struct CheckUpdateParam {
        std::int32_t AppID = 0;
        std::string platform, version;
    };
    struct ForgotPwdParam {
        std::int32_t AppID = 0;
        std::string Mail;
    };
    struct RegMachineParam {
        std::string AppKey, PhoneType, Platform, SysVer, IMSI, IMEI;
    };
    struct ModifyUserParam {
        std::optional<std::string> Name, Mail, Password, Birthday;
        std::int32_t Sex = 0, CanStrangerChat = 0, HeadType = 0;
        std::optional<std::string> HeadValue;
        platform::Bytes photo;
    };
    struct GetResParam {
        std::optional<std::string> ResID;
    };
    struct PageParam {
        std::int32_t page = 0;
    };
    struct MarkingParam {
        std::int32_t CSID = 0;
        double Score = 0;
    };
    struct UploadPhotoParam {
        platform::Bytes data;
        std::uint32_t receiverType = 0;
        std::shared_ptr<VocenMessage> message;
    };
    struct RoomLogParam {
        std::int32_t RoomID = 0, PageNumber = 0;
    };
    struct CreateRoomParam {
        std::string RoomName;
        std::int32_t HeadType = 0;
        std::string HeadValue;
    };
    struct ModifyRoomParam {
        std::int32_t RoomID = 0;
        std::string RoomName;
        std::int32_t HeadType = 0;
        std::string HeadValue;
    };
    struct DelRoomParam {
        std::int32_t RoomID = 0;
    };
    struct UserListParam {
        std::int32_t Type = 0;
        std::int32_t page = 0;
    };
    struct FriendParam {
        std::int32_t Type = 0;
        std::string FriendID;
    };
    struct SearchFriendParam {
        std::string UserName, Age;
        std::int32_t Sex = 0;
        std::uint32_t IndexPage = 0;
    };
    struct GetFriendParam {
        std::int32_t FriendID = 0;
    };
    struct CheckRoomParam {
        std::string RoomIdList;
    };
    // A media download: what to fetch, where to write it, what comes back with the answer,
    // and who hears the bytes as they arrive.
    struct DownloadParam {
        std::optional<std::string> FileID;  // getFile()
        std::optional<std::string> url;     // downloadImage()
        std::string path;
        platform::Value userInfo;
        std::shared_ptr<VocenDownloadDetails> details;
        std::weak_ptr<VocenHttpProgressListener> progress;
    };
    struct ReportParam {
        std::int64_t Informer = 0;
        std::string Content;
    };
    struct AppInfoParam {
        std::int32_t OS = 0, AppID = 0;
    };

    static std::shared_ptr<VocenMHttp> defalutHttp();
    // The instance when one exists, without making one.
    static std::shared_ptr<VocenMHttp> existingHttp();
    // Drops the instance without cancelling (tests).
    static void resetDefault();
    // The built-in portal base address (ends with "/").
    static void setBuiltInServer(std::string url);
    static std::string builtInServer();
    // Lets the session hand the login answer's portal address in and clear the portal.
    static void installSessionHooks();

    const std::string& server() const { return server_; }
    void setServer(std::string url);

    bool checkUpdate(const CheckUpdateParam* param);
    bool forgotPwd(const ForgotPwdParam* param);
    bool regMachine(const RegMachineParam* param);
    bool getAppOption();
    bool getAppList() { return true; }
    bool getUser();
    // The own detail again, without a notification (after a profile change).
    void mGetUser();
    bool modifyUser(const ModifyUserParam* param);
    bool getRes(const GetResParam* param);
    bool getRoomList(const PageParam* param);
    bool uploadRes(const void* param) { return param != nullptr; }
    bool marking(const MarkingParam* param);
    bool uploadPhoto(const UploadPhotoParam* param);
    bool getRoomLog(const RoomLogParam* param);
    bool createRoom(const CreateRoomParam* param);
    bool modifyRoom(const ModifyRoomParam* param);
    bool delRoom(const DelRoomParam* param);
    bool getUserList(const UserListParam* param);
    bool getChatList(const PageParam* param);
    bool addFriend(const FriendParam* param);
    bool delFriend(const FriendParam* param);
    bool searchFriend(const SearchFriendParam* param);
    bool getFriend(const GetFriendParam* param);
    bool checkRoom(const CheckRoomParam* param);
    bool getFile(const DownloadParam* param);
    bool report(const ReportParam* param);
    bool getAppInfo(const AppInfoParam* param);
    bool getPhotoURL(const HttpPhotoURL* photo);
    bool getNoticeList();
    // Pages back from lastMessage (by msgid; by date for target type 0); none: the newest.
    bool getHistoryMessagesByTargetID(const std::string& targetID, std::int32_t targetType,
                                      const std::shared_ptr<VocenMessage>& lastMessage,
                                      std::int32_t count);
    bool downloadImage(const DownloadParam* param);

    void cancelRequests();
    void waitUntilAllOperationsAreFinished();
    // cancelRequests(), then the instance is dropped.
    static void clear();

    void messageHandleCenter(int messageType, const VocenHttpRequest& request, int flag) override;

    const std::vector<std::string>& resourcesInFlight() const { return resIDs_; }
    const std::vector<std::int32_t>& friendsInFlight() const { return friendIDs_; }

  private:
    VocenMHttp();
    std::string address(const char* method, int type) const;
    void post(const char* method, int type, const std::optional<std::string>& form,
              const platform::Value& userInfo = {});
    // getRes() and getPhotoURL(): the cache, the in-flight list, the download.
    bool fetchResource(const std::string& id, const std::string& url, const std::string& form,
                       int type, const char* cachedName, const platform::Value& userInfo);
    void fetchHeadIfMissing(const std::optional<std::string>& headValue, std::int32_t headType);

    std::string server_;
    std::vector<std::string> resIDs_;
    std::vector<std::int32_t> friendIDs_;
};

}  // namespace vocen
