#include "DataStore/Parser/JSONParser.h"

#include <cmath>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "DataStore/Entity/BookImageList.h"
#include "DataStore/Entity/BookList.h"
#include "DataStore/Entity/BusinessImageList.h"
#include "DataStore/Entity/BusinessItemModel.h"
#include "DataStore/Entity/ChapterList.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Entity/CommentList.h"
#include "DataStore/Entity/CourseDetailList.h"
#include "DataStore/Entity/CourseList.h"
#include "DataStore/Entity/EventApplyList.h"
#include "DataStore/Entity/EventApplyMemberList.h"
#include "DataStore/Entity/EventDetailList.h"
#include "DataStore/Entity/EventImageDetailList.h"
#include "DataStore/Entity/EventImageList.h"
#include "DataStore/Entity/EventList.h"
#include "DataStore/Entity/EventOptionList.h"
#include "DataStore/Entity/EventVoteList.h"
#include "DataStore/Entity/FirendUserListDataModal.h"
#include "DataStore/Entity/ImageList.h"
#include "DataStore/Entity/InformationList.h"
#include "DataStore/Entity/MessageList.h"
#include "DataStore/Entity/OrderList.h"
#include "DataStore/Entity/PrivateUserListDataModal.h"
#include "DataStore/Entity/TrainingList.h"
#include "DataStore/Model/ImageObject.h"
#include "DataStore/Parser/ContentType.h"
#include "platform/coredata/FetchRequest.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/DebugLog.h"
#include "platform/foundation/Log.h"
#include "tpvlib/Network/TpvConnectorDelegate.h"
#include "tpvlib/Network/TpvLogRedactor.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace datastore {

using platform::Value;
using tpvlib::TpvCoreDataUtils;

namespace {

constexpr std::int32_t kSuccess = 200;
constexpr std::int32_t kFailure = -1;
constexpr std::int32_t kSaveFailed = 1;
constexpr std::int32_t kNoStatus = 1001;

std::mutex& receiverLock() {
    static std::mutex lock;
    return lock;
}
JSONParser::UserPageNoCountReceiver& userPageNoCountReceiver() {
    static JSONParser::UserPageNoCountReceiver receiver;
    return receiver;
}

// The shell's guard for reply values: a missing key, JSON null and the text "null" all read as
// no value. (The data store cannot reach the shell's copy; this one reads the same way.)
Value guarded(const Value& dictionary, std::string_view key) {
    const Value& value = dictionary[key];
    if (value.isNil()) return Value();
    if (const std::string* text = value.string(); text && *text == "null") return Value();
    return value;
}

// The guarded dictionary or list under a key; anything of another shape reads as nothing.
Value guardedDictionary(const Value& dictionary, std::string_view key) {
    Value value = guarded(dictionary, key);
    return value.isDictionary() ? value : Value();
}
const platform::Array& arrayOrEmpty(const Value& value) {
    static const platform::Array empty;
    const platform::Array* items = value.arrayItems();
    return items ? *items : empty;
}

// The text of a status code. Servers send texts; a number is read as its decimal text so that
// 200 and "200" mean the same. Null, missing and any other shape have no text.
std::optional<std::string> codeText(const Value& code) {
    if (const std::string* text = code.string()) return *text;
    if (code.isInteger() || code.isDouble()) return code.stringValue();
    return std::nullopt;
}

// Maps the code under key through the pairs, in order; anything else gives fallback.
std::int32_t mapStatus(const Value& reply, std::string_view key,
                       std::initializer_list<std::pair<std::string_view, std::int32_t>> pairs,
                       std::int32_t fallback = kFailure) {
    std::optional<std::string> text = codeText(reply[key]);
    if (!text) return kFailure;
    for (const auto& [code, result] : pairs) {
        if (*text == code) return result;
    }
    return fallback;
}

std::int32_t statusOnCode(const Value& reply) { return mapStatus(reply, "code", {{"200", 200}}); }

// The debug line some handlers leave: the reply's content, secrets masked.
void printContent(const Value& reply) {
    Value content = guarded(reply, "content");
    platform::debugLog(tpvlib::TpvLogRedactor::redactSecrets(
        "dic: " + (content.isAbsent() ? std::string() : content.toJSON())));
}

template <class T>
std::shared_ptr<T> findObject(const JSONParser::Context& moc, platform::FetchRequest::Predicate p) {
    return std::dynamic_pointer_cast<T>(
        TpvCoreDataUtils::hasSameObjectAlready(moc, T::kEntityName, {}, std::move(p)));
}

// The first object of the entity matching the predicate, or a new one; nullptr only when there
// is no context to insert into.
template <class T>
std::shared_ptr<T> findOrInsert(const JSONParser::Context& moc,
                                platform::FetchRequest::Predicate predicate, bool* inserted) {
    *inserted = false;
    if (!moc) return nullptr;
    if (auto found = findObject<T>(moc, std::move(predicate))) return found;
    *inserted = true;
    return moc->insert<T>(T::kEntityName);
}

// Key attribute equal to the entry's integer read of key.
platform::FetchRequest::Predicate intKey(std::string attribute, const Value& entry,
                                         std::string_view key) {
    return platform::FetchRequest::equals(std::move(attribute),
                                          Value(EntityObject::intOf(entry, key)));
}

// The shared list upsert: each object entry of content[listKey] found by its key or inserted,
// then filled; one save.
template <class T, class KeyOf, class Fill>
std::int32_t upsertList(const Value& reply, const JSONParser::Context& moc,
                        std::string_view listKey, KeyOf keyOf, Fill fill) {
    Value list = guarded(guardedDictionary(reply, "content"), listKey);
    for (const Value& entry : arrayOrEmpty(list)) {
        if (!entry.isDictionary()) continue;
        bool inserted = false;
        if (auto object = findOrInsert<T>(moc, keyOf(entry), &inserted)) fill(*object, entry);
    }
    return JSONParser::saveMOC(moc);
}

// How a stored key attribute compares with the integer keys of list entries: equal to exactly
// one integer, to none (absent, null, texts, fractions) or to every one (not-a-number, which
// the fetch's comparison holds equal to any number).
struct IntKeyClass {
    enum { None, One, Any } kind = None;
    std::int64_t key = 0;
};

IntKeyClass intKeyClass(const Value& v) {
    switch (v.type()) {
        case Value::Type::Bool:
        case Value::Type::Integer:
            return {IntKeyClass::One, v.intValue()};
        case Value::Type::Double: {
            double d = v.doubleValue();
            if (std::isnan(d)) return {IntKeyClass::Any, 0};
            // The entries' keys are 32-bit, so only whole numbers in that range can equal one.
            if (d != std::floor(d) || std::fabs(d) > 4.0e9) return {};
            return {IntKeyClass::One, static_cast<std::int64_t>(d)};
        }
        default:
            return {};
    }
}

// The objects of the entity by their integer key attribute, from one fetch before the list:
// for each key the object the per-entry fetch would give (the first in id order), so a long
// list costs one fetch instead of one per entry. Each filled object is filed again under the
// value it holds now. Whenever that could not give the per-entry fetch's answer (an object
// whose key equals any number, or a fill that moved an object to another key) it says so and
// the caller asks the context entry by entry.
template <class T>
class IntKeyFinder {
  public:
    IntKeyFinder(const JSONParser::Context& moc, std::string_view attribute, std::size_t entries)
        : attribute_(attribute) {
        auto objects = moc->execute(platform::FetchRequest(T::kEntityName));
        if (!objects) {
            exact_ = false;
            return;
        }
        byKey_.reserve(objects->size() + entries);
        // In id order: the first object filed under a key keeps it.
        for (const auto& o : *objects) {
            auto object = std::dynamic_pointer_cast<T>(o);
            if (!object) {
                exact_ = false;
                return;
            }
            IntKeyClass c = intKeyClass(object->value(attribute_));
            if (c.kind == IntKeyClass::Any) exact_ = false;
            if (c.kind == IntKeyClass::One) byKey_.emplace(c.key, std::move(object));
        }
    }

    bool exact() const { return exact_; }
    std::shared_ptr<T> find(std::int64_t key) const {
        auto it = byKey_.find(key);
        return it == byKey_.end() ? nullptr : it->second;
    }
    // After an object found (or inserted) for `key` was filled.
    void filled(const std::shared_ptr<T>& object, std::int64_t key, bool inserted) {
        IntKeyClass c = intKeyClass(object->value(attribute_));
        if (c.kind == IntKeyClass::One && c.key == key) {
            if (inserted) byKey_.emplace(key, object);  // later ids never take a key over
            return;
        }
        // Found under its key and no longer holding it, or new and holding another: the map
        // no longer knows which object comes first for some key.
        if (!inserted || c.kind != IntKeyClass::None) exact_ = false;
    }

  private:
    std::string attribute_;
    std::unordered_map<std::int64_t, std::shared_ptr<T>> byKey_;
    bool exact_ = true;
};

template <class T>
std::int32_t upsertByIntKey(const Value& reply, const JSONParser::Context& moc,
                            std::string_view listKey, const char* attribute, const char* key) {
    Value list = guarded(guardedDictionary(reply, "content"), listKey);
    const platform::Array& entries = arrayOrEmpty(list);
    if (moc && !entries.empty()) {
        IntKeyFinder<T> finder(moc, attribute, entries.size());
        std::size_t i = 0;
        for (; i < entries.size() && finder.exact(); ++i) {
            const Value& entry = entries[i];
            if (!entry.isDictionary()) continue;
            const std::int64_t k = EntityObject::intOf(entry, key);
            bool inserted = false;
            auto object = finder.find(k);
            if (!object) {
                object = moc->insert<T>(T::kEntityName);
                inserted = true;
            }
            if (!object) continue;
            object->updateData(entry);
            finder.filled(object, k, inserted);
        }
        // The rest entry by entry, as the context finds them.
        for (; i < entries.size(); ++i) {
            const Value& entry = entries[i];
            if (!entry.isDictionary()) continue;
            bool inserted = false;
            if (auto object = findOrInsert<T>(moc, intKey(attribute, entry, key), &inserted))
                object->updateData(entry);
        }
    }
    return JSONParser::saveMOC(moc);
}

std::optional<std::string> textValue(const Value& value) {
    if (const std::string* text = value.string()) return *text;
    return std::nullopt;
}

}  // namespace

// ---- Envelope ----

void JSONParser::setUserPageNoCountReceiver(UserPageNoCountReceiver receiver) {
    std::lock_guard<std::mutex> hold(receiverLock());
    userPageNoCountReceiver() = std::move(receiver);
}

std::int32_t JSONParser::parserResponseDic(const Value& reply, Delegate connectorDelegate,
                                           const std::string& url) {
    if (reply["code"].isNull()) return kNoStatus;
    const char* key = reply.contains("Code") ? "Code" : "code";
    std::int32_t status = EntityObject::intOf(reply, key);
    if (status == kSuccess) return kSuccess;
    traceErrorMessageForConnectorDelegate(connectorDelegate, url, reply["description"]);
    return status;
}

void JSONParser::traceErrorMessageForConnectorDelegate(Delegate connectorDelegate,
                                                       const std::string& url,
                                                       const Value& errorMsg) {
    std::string decoded =
        tpvlib::TpvCommonUtils::decodeAndReplacePlusForText(textValue(errorMsg)).value_or("");
    TPV_LOG("%s", tpvlib::TpvLogRedactor::redactSecrets("error response description: " + decoded +
                                                        " for url " + url)
                      .c_str());
    if (connectorDelegate) connectorDelegate->traceParserXMLErrorMessage(decoded, url);
}

std::int32_t JSONParser::saveMOC(const Context& moc) {
    return TpvCoreDataUtils::saveMOCChange(moc) ? kSuccess : kSaveFailed;
}

namespace {

// A body that is not a JSON object reads as the empty reply.
Value replyFromBody(const platform::Bytes& data) {
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    std::optional<Value> parsed = Value::fromJSON(text);
    if (!parsed || !parsed->isDictionary()) return Value::dictionary();
    return *parsed;
}

}  // namespace

std::int32_t JSONParser::parserResponseJsonData(const platform::Bytes& data, std::int32_t type,
                                                const Context& moc, Delegate connectorDelegate,
                                                const std::string& url, std::int32_t paramID) {
    Value reply = replyFromBody(data);
    std::int32_t status = parserResponseDic(reply, connectorDelegate, url);
    switch (type) {
        case LOGIN_TY:
            return handleLogin(reply, moc);
        case SUBMIT_FEEDBACK_TY:
        case DELETE_CHAT_GROUP_TY:
        case UPDATE_CHAT_GROUP_TY:
            return handleUpdateChatGroup(reply, moc);
        case LOAD_INFO_IMAGE_TY:
            return handleImageList(reply, moc);
        case LOAD_BUSINESS_IMAGE_TY:
            return handleBusinessImageList(reply, moc, paramID);
        case CHECK_VERSION_TY:
            return handleUpdateVersion(reply, moc);
        case LOAD_USER_PROFILE_TY:
            return handleUserProfile(reply, moc);
        case SEARCH_INFORMATION_TY:
        case LOAD_INFORMATION_TY:
        case LOAD_SPECIFIED_INFORMATION_TY:
            return handleInformationList(reply, moc);
        case LOAD_APPLY_MEMBER_TY:
            return handleApplyMemberList(reply, moc);
        case LOAD_ALONE_MARKETING_TY:
            return handleCategory(reply, moc);
        case LOAD_EVENT_LIST_TY:
            return handleEventList(reply, moc, 1);
        case LOAD_EVENT_LIST_2_TY:
            return handleEventList(reply, moc, 2);
        case LOAD_EVENT_DETAIL_TY:
            return handleEventDetailList(reply, moc, 1);
        case LOAD_EVENT_DETAIL_2_TY:
            return handleEventDetailList(reply, moc, 2);
        case SUBMIT_APPLY_TY:
            return handleSubmitApply(reply, moc);
        case UPDATE_READER_TY:
            return handleUpdateReader(reply, moc);
        case LOAD_EVENT_COMMENT_TY:
            return handleEventCommentList(reply, moc, 1);
        case LOAD_EVENT_COMMENT_2_TY:
            return handleEventCommentList(reply, moc, 2);
        case SUBMIT_EVENT_COMMENT_TY:
        case SUBMIT_EVENT_COMMENT_2_TY:
            return handleSubmitComment(reply, moc);
        case LOAD_ORDER_LIST_TY:
            return handleOrderList(reply, moc);
        case LOAD_VIP_MESSAGE_TY:
            return handleMessageList(reply, moc);
        case SEND_VIP_TEXT_TY:
            return handleSendText(reply, moc);
        case SEND_VIP_IMAGE_TY:
            return handleSendImage(reply, moc);
        case LOAD_EVENT_VOTE_TY:
            return handleEventVoteList(reply, moc);
        case LOAD_BUSINESS_CATEGORY_TY:
            return handleBusinessCategory(reply, moc);
        case LOAD_CATEGORY_COURSE_TY:
            return handleCategoryCourse(reply, moc);
        case LOAD_COURSE_CHAPTER_TY:
            return handleCoureseChapter(reply, moc);
        case SUBMIT_CHAPTER_COMPLETION_TY:
            return handleChapterCompletion(reply, moc);
        case LOAD_BOOK_IMAGE_TY:
            return handleBookImageList(reply, moc);
        case LOAD_BOOK_LIST_TY:
            return handleBookList(reply, moc);
        case SUBMIT_VOTE_TY:
            return handleSubmitVote(reply, moc);
        case LOAD_CHAT_GROUP_TY:
        case CREATE_CHAT_GROUP_TY:
            return handleGroupList(reply, moc);
        case JOIN_CHAT_GROUP_TY:
            return handleSubmitJoinChatGroup(reply, moc);
        case QUIT_CHAT_GROUP_TY:
            return handleSubmitExitChatGroup(reply, moc);
        case SUBMIT_PRIVATE_LETTER_TY:
            return handleSubmitPrivateLetter(reply, moc);
        case LOAD_PRIVATE_LETTER_USER_TY:
            return handlePrivateMemberList(reply, moc);
        case LOAD_FRIEND_LIST_TY:
            return handleFriendList(reply, moc);
        case CHANGE_PASSWORD_TY:
            return handleChangePwd(reply, moc);
        default:
            return status;
    }
}

std::shared_ptr<ImageObject> JSONParser::handleImageUploadResponseData(const platform::Bytes& data,
                                                                       Delegate connectorDelegate,
                                                                       const std::string& url) {
    platform::debugLog(tpvlib::TpvLogRedactor::redactSecrets(
        "data str: " + std::string(data.begin(), data.end())));
    Value reply = replyFromBody(data);
    if (parserResponseDic(reply, connectorDelegate, url) != kSuccess) return nullptr;

    auto image = std::make_shared<ImageObject>();
    auto read = [&reply](const char* name, std::optional<std::string>* url, float* width,
                         float* height) {
        Value picture = guardedDictionary(reply, name);
        Value address = guarded(picture, "imageUrl");
        *url = address.isAbsent() ? std::nullopt : std::optional(address.stringValue());
        *width = static_cast<float>(guarded(picture, "width").doubleValue());
        *height = static_cast<float>(guarded(picture, "height").doubleValue());
    };
    read("thumbnailImage", &image->thumbnailUrl, &image->thumbnailWidth, &image->thumbnailHeight);
    read("middleImage", &image->middleUrl, &image->middleSizeWidth, &image->middleSizeHeight);
    read("originalImage", &image->originalUrl, &image->originalSizeWidth,
         &image->originalSizeHeight);
    return image;
}

// ---- Status handlers ----

std::int32_t JSONParser::handleLogin(const Value& reply, const Context&) {
    printContent(reply);
    return mapStatus(reply, "code",
                     {{"200", 200}, {"301", 301}, {"302", 302}, {"303", 303}, {"103", 103}});
}

std::int32_t JSONParser::handleUpdateChatGroup(const Value& reply, const Context&) {
    printContent(reply);
    return statusOnCode(reply);
}

std::int32_t JSONParser::handleUpdateVersion(const Value& reply, const Context&) {
    printContent(reply);
    return mapStatus(reply, "code", {{"200", 200}, {"220", 220}});
}

std::int32_t JSONParser::handleUserProfile(const Value& reply, const Context&) {
    std::int32_t status = statusOnCode(reply);
    if (status == kSuccess) {
        std::int32_t pages = EntityObject::intOf(reply, "totalPage");
        UserPageNoCountReceiver receiver;
        {
            std::lock_guard<std::mutex> hold(receiverLock());
            receiver = userPageNoCountReceiver();
        }
        if (receiver) receiver(pages);
    }
    return status;
}

std::int32_t JSONParser::handleCategory(const Value& reply, const Context&) {
    printContent(reply);
    return statusOnCode(reply);
}

std::int32_t JSONParser::handleSubmitApply(const Value& reply, const Context&) {
    return statusOnCode(reply);
}

std::int32_t JSONParser::handleUpdateReader(const Value& reply, const Context&) {
    return statusOnCode(reply);
}

std::int32_t JSONParser::handleSubmitComment(const Value& reply, const Context&) {
    printContent(reply);
    return statusOnCode(reply);
}

std::int32_t JSONParser::handleSendText(const Value& reply, const Context&) {
    return mapStatus(reply, "Code", {{"200", 200}});
}

std::int32_t JSONParser::handleSendImage(const Value& reply, const Context&) {
    return mapStatus(reply, "Code", {{"200", 200}});
}

std::int32_t JSONParser::handleChapterCompletion(const Value& reply, const Context&) {
    printContent(reply);
    return statusOnCode(reply);
}

std::int32_t JSONParser::handleSubmitVote(const Value& reply, const Context&) {
    return statusOnCode(reply);
}

std::int32_t JSONParser::handleSubmitJoinChatGroup(const Value& reply, const Context&) {
    return mapStatus(reply, "code", {{"200", 200}, {"307", 308}, {"308", 309}});
}

std::int32_t JSONParser::handleSubmitExitChatGroup(const Value& reply, const Context&) {
    std::optional<std::string> text = codeText(reply["code"]);
    if (!text) return kFailure;
    if (*text == "200") return 200;
    if (*text == "309") return 400;
    return EntityObject::intOf(reply, "code");
}

std::int32_t JSONParser::handleSubmitPrivateLetter(const Value& reply, const Context&) {
    return statusOnCode(reply);
}

std::int32_t JSONParser::handleChangePwd(const Value& reply, const Context&) {
    return mapStatus(reply, "code", {{"200", 200}, {"425", 425}});
}

std::int32_t JSONParser::handleMsgGet(const Value&) { return 0; }

// ---- List handlers ----

std::int32_t JSONParser::handleGroupList(const Value& reply, const Context& moc) {
    printContent(reply);
    return upsertByIntKey<ChatGroupDataModal>(reply, moc, "groupList", "groupId", "groupId");
}

std::int32_t JSONParser::handleInformationList(const Value& reply, const Context& moc) {
    return upsertByIntKey<InformationList>(reply, moc, "list1", "informationID", "param1");
}

std::int32_t JSONParser::handleImageList(const Value& reply, const Context& moc) {
    return upsertByIntKey<ImageList>(reply, moc, "list1", "imageID", "param1");
}

std::int32_t JSONParser::handleBusinessImageList(const Value& reply, const Context& moc,
                                                 std::int32_t pid) {
    return upsertList<BusinessImageList>(
        reply, moc, "list1", [](const Value& entry) { return intKey("imageID", entry, "param1"); },
        [pid](BusinessImageList& image, const Value& entry) { image.updateData(entry, pid); });
}

std::int32_t JSONParser::handleBusinessCategory(const Value& reply, const Context& moc) {
    return upsertByIntKey<BusinessItemModel>(reply, moc, "list1", "businessId", "param1");
}

std::int32_t JSONParser::handleApplyMemberList(const Value& reply, const Context& moc) {
    return upsertList<EventApplyMemberList>(
        reply, moc, "userList",
        [](const Value& entry) {
            std::int32_t userId = EntityObject::intOf(entry, "userId");
            std::int32_t eventId = EntityObject::intOf(entry, "eventId");
            std::int32_t displayIndex = EntityObject::intOf(entry, "displayIndex");
            return platform::FetchRequest::Predicate{
                "userId == " + std::to_string(userId) +
                    " AND eventId == " + std::to_string(eventId) +
                    " AND displayIndex == " + std::to_string(displayIndex),
                [userId, eventId, displayIndex](const platform::ManagedObject& object) {
                    auto* member = dynamic_cast<const EventApplyMemberList*>(&object);
                    return member && member->userId() == userId && member->eventId() == eventId &&
                           member->displayIndex() == displayIndex;
                }};
        },
        [](EventApplyMemberList& member, const Value& entry) { member.updateData(entry); });
}

std::int32_t JSONParser::handleBookList(const Value& reply, const Context& moc) {
    return upsertByIntKey<BookList>(reply, moc, "list1", "bookID", "param1");
}

std::int32_t JSONParser::handleBookImageList(const Value& reply, const Context& moc) {
    return upsertByIntKey<BookImageList>(reply, moc, "list1", "bookID", "param1");
}

std::int32_t JSONParser::handlePrivateMemberList(const Value& reply, const Context& moc) {
    return upsertByIntKey<PrivateUserListDataModal>(reply, moc, "userList", "displayIndex",
                                                    "displayIndex");
}

std::int32_t JSONParser::handleFriendList(const Value& reply, const Context& moc) {
    return upsertByIntKey<FirendUserListDataModal>(reply, moc, "userList", "displayIndex",
                                                   "displayIndex");
}

std::int32_t JSONParser::handleOrderList(const Value& reply, const Context& moc) {
    // Matched on the text the fill stores ("7" for 7 as well), so a number id finds its order.
    return upsertList<OrderList>(
        reply, moc, "orderList",
        [](const Value& entry) {
            return platform::FetchRequest::equals("orderID",
                                                  EntityObject::textOf(entry, "orderId"));
        },
        [](OrderList& order, const Value& entry) { order.updateData(entry); });
}

std::int32_t JSONParser::handleMessageList(const Value& reply, const Context& moc) {
    return upsertList<MessageList>(
        reply, moc, "msgList",
        [](const Value& entry) {
            Value id = guarded(entry, "MessageId");
            // No id matches nothing: each such message is an object of its own.
            return platform::FetchRequest::equals(
                "messageId",
                id.isAbsent() ? Value() : Value(EntityObject::textFormOf(entry, "MessageId")));
        },
        [](MessageList& message, const Value& entry) { message.updateData(entry); });
}

std::int32_t JSONParser::handleEventList(const Value& reply, const Context& moc,
                                         std::int32_t type) {
    Value list = guarded(guardedDictionary(reply, "content"), "eventList");
    for (const Value& entry : arrayOrEmpty(list)) {
        if (!entry.isDictionary()) continue;
        bool inserted = false;
        auto event = findOrInsert<EventList>(moc, intKey("eventId", entry, "eventId"), &inserted);
        if (!event) continue;
        if (inserted) {
            for (const Value& element : arrayOrEmpty(entry["imageList"])) {
                if (!element.isDictionary()) continue;
                auto image = moc->insert<EventImageList>(EventImageList::kEntityName);
                if (!image) continue;
                image->setImageUrl(textValue(EntityObject::plainTextOf(element, "imageUrl")));
                event->addEventImageListObject(image);
            }
            for (const Value& element : arrayOrEmpty(entry["applyList"])) {
                if (!element.isDictionary()) continue;
                auto item = moc->insert<EventApplyList>(EventApplyList::kEntityName);
                if (!item) continue;
                item->setApplyId(EntityObject::intOf(element, "applyId"));
                item->setApplyResult(textValue(EntityObject::plainTextOf(element, "applyResult")));
                item->setApplyTitle(textValue(EntityObject::plainTextOf(element, "applyTitle")));
                event->addEventApplyListObject(item);
            }
        }
        event->updateData(entry, type);
    }
    return saveMOC(moc);
}

std::int32_t JSONParser::handleEventDetailList(const Value& reply, const Context& moc,
                                               std::int32_t type) {
    Value content = guardedDictionary(reply, "content");
    if (content.isDictionary()) {
        bool inserted = false;
        auto detail =
            findOrInsert<EventDetailList>(moc, intKey("eventId", content, "eventId"), &inserted);
        if (detail && inserted) {
            for (const Value& element : arrayOrEmpty(content["imageList"])) {
                if (!element.isDictionary()) continue;
                auto image = moc->insert<EventImageDetailList>(EventImageDetailList::kEntityName);
                if (!image) continue;
                image->setImageUrl(textValue(EntityObject::plainTextOf(element, "imageUrl")));
                image->setEventDetailType(type);
                detail->addEventImageDetailListObject(image);
            }
            for (const Value& element : arrayOrEmpty(content["applyList"])) {
                if (!element.isDictionary()) continue;
                auto item = moc->insert<EventApplyList>(EventApplyList::kEntityName);
                if (!item) continue;
                item->setApplyId(EntityObject::intOf(element, "applyId"));
                Value result = guarded(element, "applyResult");
                Value title = guarded(element, "applyTitle");
                item->setApplyResult(result.isAbsent() ? std::nullopt
                                                       : std::optional(result.stringValue()));
                item->setApplyTitle(title.isAbsent() ? std::nullopt
                                                     : std::optional(title.stringValue()));
                detail->addEventApplyListObject(item);
            }
        }
        if (detail) detail->updateData(content);
    }
    return saveMOC(moc);
}

std::int32_t JSONParser::handleEventVoteList(const Value& reply, const Context& moc) {
    Value list = guarded(guardedDictionary(reply, "content"), "eventList");
    for (const Value& entry : arrayOrEmpty(list)) {
        if (!entry.isDictionary()) continue;
        bool inserted = false;
        auto vote = findOrInsert<EventVoteList>(moc, intKey("voteId", entry, "voteId"), &inserted);
        if (!vote) continue;
        if (inserted) {
            for (const Value& element : arrayOrEmpty(entry["displayIndex"])) {
                if (!element.isDictionary()) continue;
                auto option = moc->insert<EventOptionList>(EventOptionList::kEntityName);
                if (!option) continue;
                option->updateData(element);
                vote->addDisplayIndexObject(option);
            }
        }
        vote->updateData(entry);
    }
    return saveMOC(moc);
}

std::int32_t JSONParser::handleEventCommentList(const Value& reply, const Context& moc,
                                                std::int32_t commentType) {
    // The comment screens show one event's comments at a time, so the cache starts over.
    TpvCoreDataUtils::deleteEntitiesFromMOC(moc, CommentList::kEntityName, std::nullopt);
    return upsertList<CommentList>(
        reply, moc, "eventList",
        [](const Value& entry) { return intKey("commentId", entry, "commentId"); },
        [commentType](CommentList& comment, const Value& entry) {
            comment.updateData(entry, commentType);
        });
}

std::int32_t JSONParser::handleCategoryCourse(const Value& reply, const Context& moc) {
    Value list = guarded(guardedDictionary(reply, "content"), "trainingList");
    for (const Value& entry : arrayOrEmpty(list)) {
        if (!entry.isDictionary()) continue;
        bool inserted = false;
        auto category = findOrInsert<TrainingList>(
            moc, intKey("trainingCategoryID", entry, "trainingCategoryID"), &inserted);
        if (!category) continue;
        if (inserted) {
            for (const Value& element : arrayOrEmpty(entry["courseList"])) {
                if (!element.isDictionary()) continue;
                auto course = moc->insert<CourseList>(CourseList::kEntityName);
                if (!course) continue;
                course->updateData(element);
                category->addCourseListsObject(course);
            }
        }
        category->updateData(entry);
    }
    return saveMOC(moc);
}

std::int32_t JSONParser::handleCoureseChapter(const Value& reply, const Context& moc) {
    Value course = guardedDictionary(guardedDictionary(reply, "content"), "course");
    if (!course.isDictionary()) return kFailure;

    bool inserted = false;
    auto detail = findOrInsert<CourseDetailList>(
        moc, intKey("trainingCourseID", course, "trainingCourseID"), &inserted);
    if (!detail) return kFailure;
    detail->updateData(course, reply["timestamp"].doubleValue());

    const platform::Array& chapters = arrayOrEmpty(course["chapterList"]);
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        const Value& element = chapters[i];
        const Value& chapterID = element["chapterID"];
        if (chapterID.isNil()) continue;
        if (const std::string* text = chapterID.string(); text && text->empty()) continue;

        auto chapter = findObject<ChapterList>(
            moc, platform::FetchRequest::equals("chapterID",
                                                Value(EntityObject::intOf(element, "chapterID"))));
        bool isNew = !chapter;
        if (isNew) chapter = moc->insert<ChapterList>(ChapterList::kEntityName);
        if (!chapter) continue;
        chapter->updateData(element, detail->trainingCourseID());
        chapter->setIndex(static_cast<std::int32_t>(i));
        if (isNew) detail->addChapterListsObject(chapter);
    }
    return saveMOC(moc);
}

}  // namespace datastore
