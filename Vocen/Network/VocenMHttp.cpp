#include "Vocen/Network/VocenMHttp.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "Vocen/Local/VocenMLFileHelper.h"
#include "Vocen/Local/VocenMTMUserDetail.h"
#include "Vocen/Local/VocenMTempData.h"
#include "Vocen/Network/HttpResults.h"
#include "Vocen/Network/MsgUsn.h"
#include "Vocen/Network/VocenBase64.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/Network/VocenMGroup.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenMModule.h"
#include "Vocen/Network/VocenMRoomInfo.h"
#include "Vocen/Network/VocenMSingleChat.h"
#include "Vocen/Network/VocenMWelcom.h"
#include "Vocen/Network/VocenNotificationNames.h"
#include "Vocen/Network/VocenPacketUtil.h"
#include "Vocen/VocenImageObject.h"
#include "Vocen/VocenLog.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenRoom.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileHandle.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Strings.h"

namespace vocen {
namespace fs = std::filesystem;

namespace {

std::mutex gInstanceMutex;
std::shared_ptr<VocenMHttp> gInstance;
std::mutex gServerMutex;
std::string gBuiltInServer = "http://127.0.0.1:8001/AppPortlet/";

constexpr const char* kForYelm = "ForYelm";
constexpr const char* kTmpFileKey = "modifyusertmpfile";
constexpr const char* kResIDKey = "resid";
constexpr const char* kPhotoResIDKey = "photoResID";
constexpr const char* kFriendIDKey = "friendid";
constexpr const char* kFriendIdKey = "friendId";
constexpr const char* kIndexPageKey = "indexPage";
constexpr const char* kReceiverTypeKey = "receiverType";
constexpr const char* kTargetIDKey = "id";
constexpr const char* kTargetTypeKey = "type";

// ---- Forms ----

class Form {
  public:
    Form& add(const std::string& name, const std::string& value) {
        if (!text_.empty()) text_ += '&';
        text_ += name + "=" + platform::strings::percentEscapeComponent(value);
        return *this;
    }
    Form& add(const std::string& name, std::int64_t value) {
        return add(name, std::to_string(value));
    }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

// The body of an add- or delete-friend request; the id is encoded as every form value is.
std::string friendForm(const VocenMHttp::FriendParam& p) {
    return "Type=" + std::to_string(p.Type) +
           "&FriendID=" + platform::strings::percentEscapeComponent(p.FriendID);
}

// ---- Reading answers ----

std::int32_t intOf(const platform::Value& v) { return static_cast<std::int32_t>(v.intValue()); }

std::optional<std::string> textOf(const platform::Value& v) {
    if (v.isString() || v.isNumber()) return v.stringValue();
    return std::nullopt;
}

HttpAppList appsOf(const platform::Value& list) {
    HttpAppList apps;
    if (const auto* items = list.arrayItems()) {
        for (const auto& entry : *items) {
            auto app = std::make_shared<HttpApp>();
            app->appID = static_cast<std::uint32_t>(entry["appID"].intValue());
            app->icoResID = textOf(entry["IcoResID"]);
            app->appName = textOf(entry["appName"]);
            if (const auto* achieves = entry["achieveList"].arrayItems()) {
                for (const auto& a : *achieves) {
                    auto achievement = std::make_shared<HttpAchievement>();
                    achievement->icoResID = textOf(a["IcoResID"]);
                    achievement->achieve = textOf(a["achieve"]);
                    app->achievements.push_back(std::move(achievement));
                }
            }
            apps.push_back(std::move(app));
        }
    }
    return apps;
}

// Reads `framed` as one buffer behind a 16-bit little-endian length (no deciphering) and
// unpacks the buffer's bytes as content of `type`. A buffer whose declared length runs past
// the bytes is rejected.
bool unpackFramed(platform::Bytes framed, std::int32_t type, VocenMessage& message) {
    if (framed.empty()) return false;
    MsgUsn reader;
    if (reader.Init(framed.data(), static_cast<unsigned>(framed.size()), 0) != 0) return false;
    TShortBuff<unsigned short> buffer;
    reader >> buffer;
    if (reader.ranPastEnd()) return false;
    return VocenPacketUtil::unpack(buffer.bytes(), static_cast<std::uint8_t>(type), &message);
}

// A notice's "unionData": Base64 text of the content already framed behind its length.
bool unpackNotice(const platform::Value& base64, std::int32_t type, VocenMessage& message) {
    if (!base64.isString()) return false;
    return unpackFramed(Base64Decode(base64.stringValue()), type, message);
}

// A history entry's "msgContent": Base64 text of the bare content; its length goes in front
// to make the same framed buffer.
bool unpackHistory(const platform::Value& base64, std::int32_t type, VocenMessage& message) {
    if (!base64.isString()) return false;
    const platform::Bytes content = Base64Decode(base64.stringValue());
    if (content.size() > 0xffff) return false;
    platform::Bytes framed;
    framed.reserve(content.size() + 2);
    framed.push_back(static_cast<std::uint8_t>(content.size() & 0xff));
    framed.push_back(static_cast<std::uint8_t>(content.size() >> 8));
    framed.insert(framed.end(), content.begin(), content.end());
    return unpackFramed(std::move(framed), type, message);
}

bool isRootList(int type) {
    return type == VocenMHttp::kGetChatList || type == VocenMHttp::kGetNoticeList;
}

bool isDownload(int type) {
    return type == VocenMHttp::kGetRes || type == VocenMHttp::kGetFile ||
           type == VocenMHttp::kGetPhotoURL || type == VocenMHttp::kDownloadImage;
}

void postRecord(const VocenMHttp* poster, const char* name, const void* record) {
    platform::NotificationCenter::defaultCenter().post(
        name, poster, VocenMFoundation::mwFdConvertParamter(record));
}

std::string loginUserID() { return VocenMWelcom::defaultWc()->loginUserID(); }

// Documents/<login user>/downloadRes, or nullopt when the user id is not a plain name.
std::optional<std::string> downloadFolder() {
    return VocenMLFileHelper::documentPath("", loginUserID(), VocenMTempData::kDownloadFolder);
}

std::optional<std::string> cachedResource(const std::string& id) {
    if (!VocenMLFileHelper::isPlainName(id)) return std::nullopt;
    auto folder = downloadFolder();
    if (!folder) return std::nullopt;
    const auto path = (fs::path(*folder) / (id + ".jpg")).string();
    std::error_code ec;
    if (!fs::exists(path, ec)) return std::nullopt;
    return path;
}

}  // namespace

// ---- Instance ----

VocenMHttp::VocenMHttp() : server_(builtInServer()) {
    VocenMFoundation::setPortalAddress(server_);
}

void VocenMHttp::setServer(std::string url) {
    server_ = std::move(url);
    // The identity headers follow the portal in use, and go nowhere else.
    VocenMFoundation::setPortalAddress(server_);
}

std::shared_ptr<VocenMHttp> VocenMHttp::defalutHttp() {
    std::shared_ptr<VocenMHttp> made;
    {
        std::lock_guard lock(gInstanceMutex);
        if (gInstance) return gInstance;
        gInstance.reset(new VocenMHttp());
        made = gInstance;
    }
    setVocenHttpHandler(made);
    return made;
}

std::shared_ptr<VocenMHttp> VocenMHttp::existingHttp() {
    std::lock_guard lock(gInstanceMutex);
    return gInstance;
}

void VocenMHttp::resetDefault() {
    std::shared_ptr<VocenMHttp> old;
    {
        std::lock_guard lock(gInstanceMutex);
        old.swap(gInstance);
    }
    if (old && vocenHttpHandler() == old) setVocenHttpHandler(nullptr);
}

void VocenMHttp::setBuiltInServer(std::string url) {
    std::lock_guard lock(gServerMutex);
    gBuiltInServer = std::move(url);
}

std::string VocenMHttp::builtInServer() {
    std::lock_guard lock(gServerMutex);
    return gBuiltInServer;
}

void VocenMHttp::installSessionHooks() {
    auto session = VocenMWelcom::defaultWc();
    auto hooks = session->hooks();
    // A login answer without a portal address leaves the one in use.
    hooks.setPortalServer = [](const std::string& url) {
        if (!url.empty()) defalutHttp()->setServer(url);
    };
    hooks.clearPortal = [] { VocenMHttp::clear(); };
    session->setHooks(std::move(hooks));
}

void VocenMHttp::cancelRequests() {
    if (auto hub = VocenMFoundation::existingMFd()) hub->mwFdHttpCancelRequests();
    resIDs_.clear();
    friendIDs_.clear();
}

void VocenMHttp::waitUntilAllOperationsAreFinished() {
    VocenMFoundation::defaultMFd()->mwFdHttpWaitUntilAllOperationsAreFinished();
}

void VocenMHttp::clear() {
    if (auto http = existingHttp()) http->cancelRequests();
    resetDefault();
}

// ---- Requests ----

std::string VocenMHttp::address(const char* method, int type) const {
    const bool anonymous = type == kCheckUpdate || type == kForgotPwd || type == kRegMachine;
    return platform::strings::percentEscape((anonymous ? builtInServer() : server_) + method);
}

void VocenMHttp::post(const char* method, int type, const std::optional<std::string>& form,
                      const platform::Value& userInfo) {
    VocenMFoundation::defaultMFd()->mwFdHttpPost(address(method, type), form, type, userInfo);
}

bool VocenMHttp::checkUpdate(const CheckUpdateParam* p) {
    if (!p) return false;
    post("CheckUpdate", kCheckUpdate,
         Form()
             .add("AppID", p->AppID)
             .add("platform", p->platform)
             .add("version", p->version)
             .text());
    return true;
}

bool VocenMHttp::forgotPwd(const ForgotPwdParam* p) {
    if (!p) return false;
    post("ForgotPwd", kForgotPwd, Form().add("AppID", p->AppID).add("Mail", p->Mail).text());
    return true;
}

bool VocenMHttp::regMachine(const RegMachineParam* p) {
    if (!p) return false;
    post("RegMachine", kRegMachine,
         Form()
             .add("AppKey", p->AppKey)
             .add("PhoneType", p->PhoneType)
             .add("Platform", p->Platform)
             .add("SysVer", p->SysVer)
             .add("IMSI", p->IMSI)
             .add("IMEI", p->IMEI)
             .text());
    return true;
}

bool VocenMHttp::getAppOption() {
    post("GetAppOption", kGetAppOption, std::nullopt);
    return true;
}

bool VocenMHttp::getUser() {
    post("GetUser", kGetUser, std::nullopt);
    return true;
}

void VocenMHttp::mGetUser() {
    post("GetUser", kGetUser, std::nullopt, platform::Value::dictionary({{kForYelm, "1"}}));
}

bool VocenMHttp::modifyUser(const ModifyUserParam* p) {
    if (!p) return false;
    auto v = [](const std::optional<std::string>& s) { return s.value_or(""); };
    VocenMFoundation::Fields fields{{"Name", v(p->Name)},
                                    {"Mail", v(p->Mail)},
                                    {"Password", v(p->Password)},
                                    {"Birthday", v(p->Birthday)},
                                    {"Sex", std::to_string(p->Sex)},
                                    {"CanStrangerChat", std::to_string(p->CanStrangerChat)},
                                    {"HeadType", std::to_string(p->HeadType)},
                                    {"HeadValue", v(p->HeadValue)}};
    if (p->HeadType == 2) {
        // The new head photo goes as a file; its fields travel in the same multipart body, so
        // the password never stands in an address.
        std::string path;
        const std::string name =
            std::to_string(static_cast<std::int64_t>(platform::Clock::now())) + ".tmp";
        auto file = VocenMLFileHelper::OpenResFileFromDocument(name, std::string("Tmp"),
                                                               std::nullopt, &path);
        if (!file || !file->writeData(p->photo)) return false;
        file->closeFile();
        return VocenMFoundation::defaultMFd()->mwFdHttpUpload(
            address("ModifyUser", kModifyUser), kModifyUser, path,
            platform::Value::dictionary({{kTmpFileKey, path}}), fields);
    }
    Form form;
    for (const auto& [name, value] : fields) form.add(name, value);
    post("ModifyUser", kModifyUser, form.text());
    return true;
}

bool VocenMHttp::fetchResource(const std::string& id, const std::string& url,
                               const std::string& form, int type, const char* cachedName,
                               const platform::Value& userInfo) {
    if (std::find(resIDs_.begin(), resIDs_.end(), id) != resIDs_.end()) return true;
    // The id names the cached file: only a plain name may.
    if (!VocenMLFileHelper::isPlainName(id)) return false;
    if (auto cached = cachedResource(id)) {
        HttpDownloadResult record{cached, userInfo, nullptr};
        postRecord(this, cachedName, &record);
        return true;
    }
    auto folder = downloadFolder();
    if (!folder) return false;
    if (!VocenMFoundation::defaultMFd()->mwFdHttpDownloadToFolder(url, form, type, *folder,
                                                                  id + ".jpg", userInfo))
        return false;
    resIDs_.push_back(id);
    return true;
}

bool VocenMHttp::getRes(const GetResParam* p) {
    if (!p || !p->ResID) return false;
    return fetchResource(*p->ResID, address("GetRes", kGetRes),
                         Form().add("ResID", *p->ResID).text(), kGetRes, note::kGetRes,
                         platform::Value::dictionary({{kResIDKey, *p->ResID}}));
}

bool VocenMHttp::getPhotoURL(const HttpPhotoURL* photo) {
    if (!photo || !photo->photoURL || !photo->photoResID) return false;
    return fetchResource(*photo->photoResID, platform::strings::percentEscape(*photo->photoURL),
                         Form().add("FileID", *photo->photoResID).text(), kGetPhotoURL,
                         note::kGetPhotoURL,
                         platform::Value::dictionary({{kPhotoResIDKey, *photo->photoResID}}));
}

bool VocenMHttp::getRoomList(const PageParam* p) {
    if (!p) return false;
    post("GetRoomList", kGetRoomList, Form().add("PageNumber", p->page).text());
    return true;
}

bool VocenMHttp::marking(const MarkingParam* p) {
    if (!p) return false;
    char score[64];
    std::snprintf(score, sizeof score, "%f", p->Score);
    post("Marking", kMarking, Form().add("CSID", p->CSID).add("Score", score).text());
    return true;
}

bool VocenMHttp::uploadPhoto(const UploadPhotoParam* p) {
    if (!p) return false;
    auto details = std::make_shared<VocenDownloadDetails>();
    details->vocen_message = p->message;
    VocenMFoundation::defaultMFd()->mwFdHttpUploadData(
        address("UploadPhoto", kUploadPhoto), kUploadPhoto, p->data,
        platform::Value::dictionary({{kReceiverTypeKey, p->receiverType}}), {}, details);
    return true;
}

bool VocenMHttp::getRoomLog(const RoomLogParam* p) {
    if (!p) return false;
    post("GetRoomLog", kGetRoomLog,
         Form().add("RoomID", p->RoomID).add("PageNumber", p->PageNumber).text());
    return true;
}

bool VocenMHttp::createRoom(const CreateRoomParam* p) {
    if (!p) return false;
    post("CreateRoom", kCreateRoom,
         Form()
             .add("RoomName", p->RoomName)
             .add("HeadType", p->HeadType)
             .add("HeadValue", p->HeadValue)
             .text());
    return true;
}

bool VocenMHttp::modifyRoom(const ModifyRoomParam* p) {
    if (!p) return false;
    post("ModifyRoom", kModifyRoom,
         Form()
             .add("RoomID", p->RoomID)
             .add("RoomName", p->RoomName)
             .add("HeadType", p->HeadType)
             .add("HeadValue", p->HeadValue)
             .text());
    return true;
}

bool VocenMHttp::delRoom(const DelRoomParam* p) {
    if (!p) return false;
    post("DelRoom", kDelRoom, Form().add("RoomID", p->RoomID).text());
    return true;
}

bool VocenMHttp::getUserList(const UserListParam* p) {
    if (!p) return false;
    post("GetUserList", kGetUserList, Form().add("Type", p->Type).text());
    return true;
}

bool VocenMHttp::getChatList(const PageParam* p) {
    if (!p) return false;
    post("GetChatList", kGetChatList, Form().add("PageNumber", p->page).text());
    return true;
}

bool VocenMHttp::addFriend(const FriendParam* p) {
    if (!p) return false;
    post("AddFriend", kAddFriend, friendForm(*p),
         platform::Value::dictionary({{kFriendIDKey, p->FriendID}}));
    return true;
}

bool VocenMHttp::delFriend(const FriendParam* p) {
    if (!p) return false;
    post("DelFriend", kDelFriend, friendForm(*p),
         platform::Value::dictionary({{kFriendIDKey, p->FriendID}}));
    return true;
}

bool VocenMHttp::searchFriend(const SearchFriendParam* p) {
    auto store = VocenMTempData::defaultTD();
    auto state = store ? store->getSearchInfo() : nullptr;
    const auto next = state ? static_cast<std::uint32_t>(state->searchedNO) : 0u;
    if (!p || p->IndexPage < next || p->IndexPage > kMaxSearchIndex) {
        if (state) state->curCount = 0;
        HttpSearchResult record{next, 0, std::nullopt};
        postRecord(this, note::kSearchFriendFailed, &record);
        return false;
    }
    post("SearchFriend", kSearchFriend,
         Form()
             .add("UserName", p->UserName)
             .add("Age", p->Age)
             .add("Sex", p->Sex)
             .add("IndexPage", p->IndexPage)
             .text(),
         platform::Value::dictionary({{kIndexPageKey, p->IndexPage}}));
    return true;
}

bool VocenMHttp::getFriend(const GetFriendParam* p) {
    if (!p) return false;
    if (std::find(friendIDs_.begin(), friendIDs_.end(), p->FriendID) != friendIDs_.end())
        return true;
    friendIDs_.push_back(p->FriendID);
    post("GetFriend", kGetFriend, Form().add("FriendID", p->FriendID).text(),
         platform::Value::dictionary({{kFriendIdKey, p->FriendID}}));
    return true;
}

bool VocenMHttp::checkRoom(const CheckRoomParam* p) {
    if (!p) return false;
    post("CheckRoom", kCheckRoom, Form().add("RoomIdList", p->RoomIdList).text());
    return true;
}

bool VocenMHttp::getFile(const DownloadParam* p) {
    if (!p || !p->FileID || p->path.empty()) return false;
    VocenMFoundation::defaultMFd()->mwFdHttpDownload(
        address("GetFile", kGetFile), Form().add("FileID", *p->FileID).text(), kGetFile, p->path,
        p->userInfo, p->details, p->progress, platform::caps::kVoiceBytes,
        platform::caps::kVoiceDeadline);
    return true;
}

bool VocenMHttp::report(const ReportParam* p) {
    if (!p) return false;
    post("Report", kReport, Form().add("Informer", p->Informer).add("Content", p->Content).text());
    return true;
}

bool VocenMHttp::getAppInfo(const AppInfoParam* p) {
    if (!p) return false;
    post("GetAppInfo", kGetAppInfo, Form().add("OS", p->OS).add("AppID", p->AppID).text());
    return true;
}

bool VocenMHttp::getNoticeList() {
    post("GetNoticeList", kGetNoticeList, std::nullopt);
    return true;
}

bool VocenMHttp::getHistoryMessagesByTargetID(const std::string& targetID, std::int32_t targetType,
                                              const std::shared_ptr<VocenMessage>& lastMessage,
                                              std::int32_t count) {
    Form form;
    form.add("ReceiverID", targetID).add("ReceiverType", targetType).add("count", count);
    if (targetType != 0)
        form.add("LastMsgID", lastMessage ? lastMessage->msgid() : 0);
    else if (lastMessage)
        form.add("senderDate", lastMessage->date());
    post("GetChatMsgHistory", kGetHistory, form.text(),
         platform::Value::dictionary({{kTargetIDKey, targetID}, {kTargetTypeKey, targetType}}));
    return true;
}

bool VocenMHttp::downloadImage(const DownloadParam* p) {
    if (!p || !p->url || p->path.empty()) return false;
    VocenMFoundation::defaultMFd()->mwFdHttpDownload(*p->url, std::nullopt, kDownloadImage, p->path,
                                                     p->userInfo, p->details, p->progress);
    return true;
}

void VocenMHttp::fetchHeadIfMissing(const std::optional<std::string>& headValue,
                                    std::int32_t headType) {
    if (headType != 2 || !headValue || cachedResource(*headValue)) return;
    GetResParam param{*headValue};
    getRes(&param);
}

// ---- Answers ----

void VocenMHttp::messageHandleCenter(int type, const VocenHttpRequest& request, int flag) {
    auto keep = shared_from_this();
    const bool transport = flag == 1 && request.statusCode == 200;
    bool parsed = false;
    platform::Value json;
    if (transport) {
        if (isDownload(type)) {
            parsed = true;
        } else {
            std::string text(request.responseData.begin(), request.responseData.end());
            std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
            if (text.empty()) {
                parsed = true;
            } else if (auto value = platform::Value::fromJSON(text)) {
                json = std::move(*value);
                // A root of the other kind than the one this answer reads counts as unreadable.
                parsed = isRootList(type) ? (json.isArray() || json.isNil())
                                          : (json.isDictionary() || json.isNil());
            }
        }
    }
    const platform::Value& kept = request.userInfo;
    auto store = VocenMTempData::defaultTD();
    // The answer's name, or its failure form.
    auto postBy = [&](bool ok, const char* name, const char* failedName, const void* record) {
        postRecord(this, ok ? name : failedName, record);
    };

    switch (type) {
        case kCheckUpdate: {
            HttpUpdateResult record;
            if (transport) {
                record.LastRelease = textOf(json["LastRelease"]);
                record.Upgrade = json["Upgrade"];
            }
            postBy(parsed, note::kCheckUpdate, note::kCheckUpdateFailed, &record);
            break;
        }
        case kGetUser: {
            HttpUserDetailResult record;
            if (parsed) {
                record.name = textOf(json["name"]);
                record.mail = textOf(json["mail"]);
                record.sex = intOf(json["sex"]);
                record.birthday = textOf(json["birthday"]);
                record.canStrangerChat = intOf(json["canStrangerChat"]);
                record.level = intOf(json["level"]);
                record.headType = intOf(json["headType"]);
                record.headValue = textOf(json["headValue"]);
                record.apps = appsOf(json["appList"]);
                fetchHeadIfMissing(record.headValue, record.headType);
            }
            if (kept[kForYelm].intValue() != 1)
                postBy(parsed, note::kGetUser, note::kGetUserFailed, &record);
            break;
        }
        case kModifyUser: {
            const std::string tmp = kept[kTmpFileKey].stringValue();
            if (transport) {
                if (!tmp.empty()) {
                    const std::string head = json["HeadValue"].stringValue();
                    auto folder = downloadFolder();
                    std::error_code ec;
                    bool moved = false;
                    if (folder && VocenMLFileHelper::isPlainName(head)) {
                        fs::create_directories(*folder, ec);
                        fs::rename(tmp, fs::path(*folder) / (head + ".jpg"), ec);
                        moved = !ec;
                    }
                    if (!moved) vocenLog("Unable to move head file!");
                }
                mGetUser();
            }
            if (!tmp.empty()) {
                std::error_code ec;
                fs::remove(tmp, ec);
            }
            postBy(transport, note::kModifyUser, note::kModifyUserFailed, nullptr);
            break;
        }
        case kGetRes:
        case kGetPhotoURL: {
            const bool res = type == kGetRes;
            const std::string id = kept[res ? kResIDKey : kPhotoResIDKey].stringValue();
            if (!res && !transport) {
                std::error_code ec;
                fs::remove(request.username, ec);
            }
            HttpDownloadResult record{request.username, kept, request.details};
            if (res) {
                // The resource stays under way while its answer is told.
                postBy(transport, note::kGetRes, note::kGetResFailed, &record);
                std::erase(resIDs_, id);
            } else {
                std::erase(resIDs_, id);
                postBy(transport, note::kGetPhotoURL, note::kGetPhotoURLFailed, &record);
            }
            break;
        }
        case kGetRoomList: {
            HttpRoomListResult record;
            if (parsed) {
                record.list.emplace();
                if (const auto* rooms = json["roomList"].arrayItems()) {
                    for (const auto& entry : *rooms) {
                        auto room = std::make_shared<VocenRoom>();
                        room->setRoomID(intOf(entry["roomID"]));
                        room->setRoomName(textOf(entry["roomName"]));
                        room->setRoomInfo(textOf(entry["roomInfo"]));
                        record.list->push_back(std::move(room));
                    }
                }
            }
            postRecord(this, note::kGetRoomList, &record);
            break;
        }
        case kUploadPhoto: {
            HttpPhotoUploadResult record;
            record.receiverType = static_cast<std::uint32_t>(kept[kReceiverTypeKey].intValue());
            record.message = request.details ? request.details->vocen_message : nullptr;
            // Only an answer that names where the picture now lives is an upload: without its
            // address the peer could never fetch the picture, so nothing is sent.
            const std::optional<std::string> url = parsed ? textOf(json["URL"]) : std::nullopt;
            const bool uploaded = url && !url->empty();
            if (uploaded) {
                record.URL = url;
                if (record.message) {
                    if (auto image = record.message->imageObject())
                        image->setResURL(server_ + record.URL.value_or(""));
                    switch (record.receiverType) {
                        case 3:
                            VocenMGroup::defaultGroup()->sendMessage(record.message);
                            break;
                        case 2:
                            if (auto rooms = vocenModule(VocenModuleKind::ChatRoom))
                                rooms->sendMessage(record.message);
                            break;
                        case 1:
                            VocenMSingleChat::defalutSc()->sendMessage(record.message);
                            break;
                        default:
                            break;
                    }
                }
            }
            postBy(uploaded, note::kUploadPhoto, note::kUploadPhotoFailed, &record);
            break;
        }
        case kGetRoomLog: {
            HttpRoomLogResult record;
            if (parsed) {
                record.senderID = intOf(json["senderID"]);
                record.senderDate = json["senderDate"];
                record.msgType = intOf(json["msgType"]);
                record.msgContent = json["msgContent"];
            }
            postBy(parsed, note::kGetRoomLog, note::kGetRoomLogFailed, &record);
            break;
        }
        case kGetUserList: {
            HttpFriendListResult record;
            if (parsed) {
                record.list.emplace();
                if (const auto* users = json["userList"].arrayItems())
                    for (const auto& entry : *users)
                        record.list->push_back(entry["userID"].stringValue());
            }
            postRecord(this, note::kGetFriendList, &record);
            break;
        }
        case kGetChatList: {
            HttpChatListResult record;
            if (parsed) {
                record.list.emplace();
                auto state = store ? store->getChatListInfo() : nullptr;
                if (state) {
                    state->roomlist.chatList.emplace();
                    state->userlist.chatList.emplace();
                }
                if (const auto* entries = json.arrayItems()) {
                    for (const auto& entry : *entries) {
                        auto chat = std::make_shared<HttpChat>();
                        chat->peerType = intOf(entry["peerType"]);
                        chat->peerID = intOf(entry["peerID"]);
                        chat->peerName = textOf(entry["peerName"]);
                        chat->peerLevel = intOf(entry["peerLevel"]);
                        chat->headType = intOf(entry["headType"]);
                        chat->headValue = textOf(entry["headValue"]);
                        record.list->push_back(chat);
                        if (!state) continue;
                        if (chat->peerType == HttpChat::kPeerUser)
                            state->userlist.chatList->push_back(chat);
                        else if (chat->peerType == HttpChat::kPeerRoom)
                            state->roomlist.chatList->push_back(std::make_shared<VocenMRoomInfo>(
                                static_cast<std::uint32_t>(chat->peerID), 0, chat->peerName));
                    }
                }
            }
            postBy(parsed, note::kGetChatList, note::kGetChatListFailed, &record);
            break;
        }
        case kAddFriend:
        case kDelFriend: {
            HttpFriendResult record{kept[kFriendIDKey].stringValue(),
                                    static_cast<std::uint8_t>(parsed ? 1 : 0)};
            postRecord(this, type == kAddFriend ? note::kAddFriend : note::kDeleteFriend, &record);
            break;
        }
        case kSearchFriend: {
            auto state = store ? store->getSearchInfo() : nullptr;
            if (state) state->curCount = 0;
            HttpSearchResult record;
            if (parsed) {
                record.list.emplace();
                if (state && !state->userlst) state->userlst.emplace();
                if (const auto* users = json["userList"].arrayItems()) {
                    for (const auto& entry : *users) {
                        auto user = std::make_shared<HttpUser>();
                        user->userID = intOf(entry["userID"]);
                        user->userName = textOf(entry["userName"]);
                        user->userLevel = intOf(entry["userLevel"]);
                        user->headType = intOf(entry["headType"]);
                        user->headValue = textOf(entry["headValue"]);
                        record.list->push_back(user);
                        if (state) state->userlst->push_back(user);
                    }
                }
                const auto n = static_cast<std::uint32_t>(record.list->size());
                if (n > 0) {
                    record.nextIndex =
                        static_cast<std::uint32_t>(kept[kIndexPageKey].intValue()) + n;
                    if (state) {
                        state->searchedNO = static_cast<std::int32_t>(record.nextIndex);
                        state->curCount = static_cast<std::int32_t>(n);
                    }
                }
                record.count = n;
            }
            postBy(parsed, note::kSearchFriend, note::kSearchFriendFailed, &record);
            break;
        }
        case kGetFriend: {
            HttpFriendDetailResult record;
            record.friendId = intOf(kept[kFriendIdKey]);
            if (parsed) {
                record.name = textOf(json["name"]);
                record.sex = intOf(json["sex"]);
                record.age = intOf(json["age"]);
                record.canStrangerChat = intOf(json["canStrangerChat"]);
                record.level = intOf(json["level"]);
                record.headType = intOf(json["headType"]);
                record.headValue = textOf(json["headValue"]);
                record.apps = appsOf(json["appList"]);
            }
            // The store takes the friend's detail; a failed answer brings none, so it keeps
            // what the store knew of the friend and stores only the id of a friend it did not
            // know yet.
            if (store && (parsed || !store->getUserInfo(record.friendId))) {
                auto detail = std::make_shared<VocenMTMUserDetail>();
                detail->initWithHttpUser(record.friendId, record);
                store->addDetailUserInfo(detail);
            }
            if (parsed) fetchHeadIfMissing(record.headValue, record.headType);
            std::erase(friendIDs_, record.friendId);
            postBy(parsed, note::kGetFriend, note::kGetFriendFailed, &record);
            break;
        }
        case kCheckRoom: {
            HttpCheckRoomResult record;
            if (parsed) {
                record.list.emplace();
                if (const auto* rooms = json["roomID"].arrayItems()) {
                    for (const auto& entry : *rooms) {
                        auto room = std::make_shared<HttpChatRoom>();
                        room->roomID = intOf(entry["roomID"]);
                        room->roomName = textOf(entry["roomName"]);
                        room->roomHeadValue = textOf(entry["roomHeadValue"]);
                        room->roomHeadType = intOf(entry["roomHeadType"]);
                        room->userCount = intOf(entry["userCount"]);
                        room->upperLimit = intOf(entry["upperLimit"]);
                        room->roomHeat = intOf(entry["roomHeat"]);
                        record.list->push_back(std::move(room));
                    }
                }
            }
            postBy(parsed, note::kCheckRoom, note::kCheckRoomFailed, &record);
            break;
        }
        case kGetFile:
        case kDownloadImage: {
            HttpDownloadResult record;
            if (transport) record.path = request.username;
            record.userInfo = kept;
            record.details = request.details;
            postRecord(this, type == kGetFile ? note::kGetFile : note::kDownloadImage, &record);
            break;
        }
        case kReport:
            postBy(transport, note::kReport, note::kReportFailed, nullptr);
            break;
        case kGetAppInfo: {
            HttpAppInfoResult record;
            if (parsed) {
                record.appName = textOf(json["appName"]);
                record.appDescribe = textOf(json["appDescribe"]);
                record.appURL = textOf(json["appURL"]);
                record.photos.emplace();
                if (const auto* photos = json["appPhotoList"].arrayItems()) {
                    for (const auto& entry : *photos) {
                        auto photo = std::make_shared<HttpPhotoURL>();
                        photo->photoURL = textOf(entry["photoURL"]);
                        photo->photoResID = textOf(entry["photoResID"]);
                        record.photos->push_back(std::move(photo));
                    }
                }
            }
            postBy(parsed, note::kGetAppInfo, note::kGetAppInfoFailed, &record);
            break;
        }
        case kGetNoticeList: {
            HttpNoticeListResult record;
            if (parsed) {
                record.list.emplace();
                if (const auto* entries = json.arrayItems()) {
                    for (const auto& entry : *entries) {
                        auto message = std::make_shared<VocenMessage>();
                        message->setDate(intOf(entry["DateTime"]));
                        message->setSenderID(entry["SenderID"].stringValue());
                        if (unpackNotice(entry["unionData"], intOf(entry["msgType"]), *message))
                            record.list->push_back(std::move(message));
                    }
                }
            }
            postRecord(this, note::kGetNoticeList, &record);
            break;
        }
        case kGetHistory: {
            HttpHistoryResult record;
            record.targetID = kept[kTargetIDKey].stringValue();
            record.targetType = intOf(kept[kTargetTypeKey]);
            if (parsed) {
                record.messages.emplace();
                const std::string me = loginUserID();
                if (const auto* entries = json["msgList"].arrayItems()) {
                    for (const auto& entry : *entries) {
                        auto message = std::make_shared<VocenMessage>();
                        message->setMsgid(intOf(entry["msgID"]));
                        message->setDate(intOf(entry["senderDate"]));
                        const std::string sender = entry["senderID"].stringValue();
                        message->setSenderID(sender);
                        if (record.targetType == 3) {
                            message->setReceiverID(record.targetID);
                            message->setIsRoomMsg(true);
                        } else {
                            message->setReceiverID(sender == record.targetID ? me
                                                                             : record.targetID);
                        }
                        if (unpackHistory(entry["msgContent"], intOf(entry["msgType"]), *message))
                            record.messages->insert(record.messages->begin(), std::move(message));
                    }
                }
            }
            postRecord(this, note::kGetHistory, &record);
            break;
        }
        default:
            // The other types are not decoded: nothing is posted.
            break;
    }
}

}  // namespace vocen
