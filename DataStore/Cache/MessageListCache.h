#pragma once
// MessageListCache: the customer-service (VIP) conversations: the customers in customer, keyed
// by vipID, and the messages exchanged with them in message, keyed by messageId. A message from
// the service is stored with the customer as sender and the member as receiver, one the member
// wrote with the member as sender, so one conversation reads back in both directions.
//
// The member's user id is the shell's to know; the shell hands the cache a source for it with
// setUserIdSource(). Without one the receiver of a server message stays NULL.
//
// Main thread only. Failures are not reported: writes leave the tables as they were, single
// reads give nullopt or 0, lists are empty.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DataStore/Model/MessageObject.h"
#include "DataStore/Model/VipObject.h"

namespace tpvlib {
class TpvStatement;
}

namespace datastore {

class MessageList;
class QMessageObject;

class MessageListCache {
  public:
    using UserIdSource = std::function<std::optional<std::string>()>;
    // Where the member's current user id is read at each store and query; an empty function
    // forgets the source.
    static void setUserIdSource(UserIdSource source);

    // The entry's customer; the table's timestamp stays NULL.
    void upinsertCustomerIntoDB(const MessageList& entry);
    // A message from the service: its millisecond timestamp stored in seconds, not the member's
    // own, from the customer to the member; a new message is unread, one stored again keeps its
    // read state.
    void upinsertMessageIntoDB(const MessageList& entry);
    // A message the member wrote, as the record carries it.
    void upinsertMyMessageIntoDB(const MessageObject& message);

    std::vector<VipObject> getAllVips();
    // The customers by descending vipID, page (from 0) of size rows.
    std::vector<VipObject> getVips(std::int32_t page, std::int32_t pageSize);
    std::optional<VipObject> vipInfoByVipId(const std::string& vipId);

    // Oldest first.
    std::vector<std::shared_ptr<QMessageObject>> getAllMessagesByVipId(const std::string& vipId);
    std::vector<std::shared_ptr<QMessageObject>> getAllMessagesForMe();
    // The whole conversation between the customer and the member, both directions.
    std::vector<std::shared_ptr<QMessageObject>> getAllMessagesByVipIdAndMe(
        const std::string& vipId);
    // The id of the customer's newest message.
    std::optional<std::string> lastMessageIdByVipId(const std::string& vipId);
    // One page (from 0) of the conversation between the customer and the member, pages counted
    // from the newest message, each page oldest first.
    std::vector<std::shared_ptr<QMessageObject>> messagesByVIPAndMe(const std::string& vipId,
                                                                    std::int32_t page,
                                                                    std::int32_t count);
    // The customer's newest message to the member, or nullptr.
    std::shared_ptr<QMessageObject> lastMessageFromVIP(const std::string& vipId);
    // The newest message between the customer and that member, in either direction, or nullptr.
    std::shared_ptr<QMessageObject> lastMessageFromVIPAndMe(const std::string& vipId,
                                                            const std::optional<std::string>& me);
    // The listened mark of a message's voice, apart from its read state: 1 once heard, for good
    // (reading the conversation or the message coming again from the service leaves it); 0 for
    // a message not heard or not stored.
    std::int32_t getMessageListened(const std::string& messageId);
    void setMessageListened(const std::string& messageId);
    // Read state: only messages from a customer are ever unread (isRead NULL or 0).
    void updateToRead(const std::string& vipId);
    std::int32_t newMessageCountOfMessageByVip(const std::string& vipId);
    std::int32_t countOfUnreadMessages();

    // The newest stored message time in seconds, truncated; 0 for an empty table.
    std::int64_t getLastestMessageListTimestamp();

    static VipObject parserVipObject(const tpvlib::TpvStatement& row);
    static std::shared_ptr<QMessageObject> getQMessageObject(const tpvlib::TpvStatement& row);
    static MessageObject parserMessageObject(const tpvlib::TpvStatement& row);
};

}  // namespace datastore
