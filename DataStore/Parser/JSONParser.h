#pragma once
// JSONParser: turns the body of an application-server reply into one status code and, for the
// content types that carry lists or records, into objects of the screen's context. A screen
// calls parserResponseJsonData() from its connectDone report with the content type that tagged
// the request and reads one integer back: 200 means the reply was taken in; anything else is
// the server's status or a handler's own code. The parser never writes the SQLite cache; the
// screen does that afterwards from the same entries.
//
// The reply envelope: "code" (text; "Code" in the customer-service replies, which wins when
// present), "description" (percent-encoded, "+" for blanks), "timestamp" and "content". A null
// "code" is status 1001. Any status but 200 is written to the debug log and handed to the
// delegate's traceParserXMLErrorMessage() with the decoded description, which keeps it as the
// error text of the URL; the dispatch then still runs the type's handler.
//
// Codes inside the app: 200 success, -1 a failure without a usable server code, 1 a failed
// save of the context, 1001 a reply without status. List handlers take in whatever entries the
// reply carries and answer with the save result, so a list screen sees 200 whenever its context
// saves, whatever the reply's status: the screens are written around that.
//
// Replies are read defensively: a body that is not JSON, a missing key, a JSON null, the text
// "null" or a value of the wrong type never fails a handler and never throws; list entries
// that are not objects are skipped. Objects are found again by their key attribute (compared
// in the form the fill stores it), so a second reply refills the same object.
//
// Stateless; main thread only, with the main-thread context.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"

namespace platform {
class ManagedObjectContext;
}
namespace tpvlib {
class TpvConnectorDelegate;
}

namespace datastore {

struct ImageObject;

class JSONParser {
  public:
    using Context = std::shared_ptr<platform::ManagedObjectContext>;
    // The requester, told of a failure's description; may be null.
    using Delegate = tpvlib::TpvConnectorDelegate*;

    // The dispatcher. paramID is the business project id for LOAD_BUSINESS_IMAGE_TY and unused
    // otherwise. Types without a handler answer with the envelope status.
    static std::int32_t parserResponseJsonData(const platform::Bytes& data, std::int32_t type,
                                               const Context& moc, Delegate connectorDelegate,
                                               const std::string& url, std::int32_t paramID = 0);
    // The image-upload reply; nullptr unless its status is 200.
    static std::shared_ptr<ImageObject> handleImageUploadResponseData(const platform::Bytes& data,
                                                                      Delegate connectorDelegate,
                                                                      const std::string& url);
    // The envelope status of a parsed reply; reports a status other than 200 (not a null one).
    static std::int32_t parserResponseDic(const platform::Value& reply, Delegate connectorDelegate,
                                          const std::string& url);
    // Decodes a raw description, logs it with the URL and hands it to the delegate.
    static void traceErrorMessageForConnectorDelegate(Delegate connectorDelegate,
                                                      const std::string& url,
                                                      const platform::Value& errorMsg);
    // 200 when the context saved (or had nothing to save), else 1.
    static std::int32_t saveMOC(const Context& moc);

    // The directory loaded after sign-in reports its page count here; the shell sets the
    // receiver (the data store sits below it). Without one the count is dropped.
    using UserPageNoCountReceiver = std::function<void(std::int32_t)>;
    static void setUserPageNoCountReceiver(UserPageNoCountReceiver receiver);

    // ---- Status handlers: they read the reply's code and nothing else ----
    static std::int32_t handleLogin(const platform::Value& reply, const Context& moc);
    static std::int32_t handleUpdateChatGroup(const platform::Value& reply, const Context& moc);
    static std::int32_t handleUpdateVersion(const platform::Value& reply, const Context& moc);
    static std::int32_t handleUserProfile(const platform::Value& reply, const Context& moc);
    static std::int32_t handleCategory(const platform::Value& reply, const Context& moc);
    static std::int32_t handleSubmitApply(const platform::Value& reply, const Context& moc);
    static std::int32_t handleUpdateReader(const platform::Value& reply, const Context& moc);
    static std::int32_t handleSubmitComment(const platform::Value& reply, const Context& moc);
    static std::int32_t handleSendText(const platform::Value& reply, const Context& moc);
    static std::int32_t handleSendImage(const platform::Value& reply, const Context& moc);
    static std::int32_t handleChapterCompletion(const platform::Value& reply, const Context& moc);
    static std::int32_t handleSubmitVote(const platform::Value& reply, const Context& moc);
    static std::int32_t handleSubmitJoinChatGroup(const platform::Value& reply, const Context& moc);
    static std::int32_t handleSubmitExitChatGroup(const platform::Value& reply, const Context& moc);
    static std::int32_t handleSubmitPrivateLetter(const platform::Value& reply, const Context& moc);
    static std::int32_t handleChangePwd(const platform::Value& reply, const Context& moc);
    // Reached by no content type; reads nothing.
    static std::int32_t handleMsgGet(const platform::Value& reply);

    // ---- List handlers: upsert the entries, save once, answer with the save result ----
    static std::int32_t handleGroupList(const platform::Value& reply, const Context& moc);
    static std::int32_t handleInformationList(const platform::Value& reply, const Context& moc);
    static std::int32_t handleImageList(const platform::Value& reply, const Context& moc);
    static std::int32_t handleBusinessImageList(const platform::Value& reply, const Context& moc,
                                                std::int32_t pid);
    static std::int32_t handleBusinessCategory(const platform::Value& reply, const Context& moc);
    static std::int32_t handleApplyMemberList(const platform::Value& reply, const Context& moc);
    static std::int32_t handleBookList(const platform::Value& reply, const Context& moc);
    static std::int32_t handleBookImageList(const platform::Value& reply, const Context& moc);
    static std::int32_t handlePrivateMemberList(const platform::Value& reply, const Context& moc);
    static std::int32_t handleFriendList(const platform::Value& reply, const Context& moc);
    static std::int32_t handleOrderList(const platform::Value& reply, const Context& moc);
    static std::int32_t handleMessageList(const platform::Value& reply, const Context& moc);
    // A known event keeps its pictures and sign-up items; a new one gets them from the entry.
    static std::int32_t handleEventList(const platform::Value& reply, const Context& moc,
                                        std::int32_t type);
    // One record: the reply's "content" itself.
    static std::int32_t handleEventDetailList(const platform::Value& reply, const Context& moc,
                                              std::int32_t type);
    // A new vote gets its options from the entry's "displayIndex".
    static std::int32_t handleEventVoteList(const platform::Value& reply, const Context& moc);
    // Drops every cached comment (of both comment types) first, then upserts.
    static std::int32_t handleEventCommentList(const platform::Value& reply, const Context& moc,
                                               std::int32_t commentType);
    // A new category gets its courses from the entry's "courseList".
    static std::int32_t handleCategoryCourse(const platform::Value& reply, const Context& moc);
    // The course under "content"/"course" and its chapters, each chapter indexed by its
    // position in the reply; -1 when the reply has no course.
    static std::int32_t handleCoureseChapter(const platform::Value& reply, const Context& moc);
};

}  // namespace datastore
