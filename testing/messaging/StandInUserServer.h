#pragma once
// StandInUserServer: the messaging user server on loopback. It takes the user-server login
// (15002) with a user key that the stand-in login server handed out (an old key is accepted
// again, as a reconnecting client resends it), answers 15003 plain and then switches that
// connection's cipher on. A member has one session at a time, as the kit's protocol expects of
// the server: a login of a member who is logged in on another connection logs that earlier
// session out with a forced logout (15100, reason "logged in elsewhere"), and from then on the
// earlier connection acts for nobody (nothing is delivered to it, and what it sends is refused
// as from a connection that never logged in). It answers logout (15004) with 15005, takes
// keep-alives (15006), and
// answers each one-to-one message (15200) with 15201 and delivers it as 15202 to the receiver
// when the receiver is connected. A group message (15402) to a known group is answered with
// 15403 and delivered as 15404 to every other member of the group who is connected; one to an
// unknown group, or from a non-member, is refused with 1, and so is a message whose delivery
// would be longer than the body a member's kit accepts (65530 bytes enciphered).
//
// Rooms: entering (15300) a known room answers 15301 with the room's enter result (0 unless
// set) and, with 0, makes the user a member; an unknown room is refused with 1. Leaving (15302)
// answers 15303 with 0 for a member (5 otherwise); the user list (15304) answers 15305 with the
// members; a room message (15306) from a member answers 15307 with 0 and is delivered as 15308
// to the other members (a non-member gets 1, and so does a message whose delivery would be
// longer than a member's kit accepts). A speaker turn: voice begin (15309) answers 15310
// with 0 and tells the others 15311 {room, speaker, 0, 0}; voice data (15312) reaches them as
// 15313; voice end (15314) answers 15315 and tells them 15316. What it receives is counted, and
// kept when a test asks (see StandInPacketServer).
//
// With setKeepHistory(true) the server also keeps every one-to-one and group message it
// accepts, numbered from 100001 in the order accepted, in its chat's history (chatHistory(), the
// newest StandInChatHistory::kMaxKept of each chat), which the portal answers from (a member
// offline when a message was delivered finds it there). A message the history cannot keep (its
// observer, a store on disk, could not write it) is refused with 1 and delivered to nobody.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testing/messaging/StandInChatHistory.h"
#include "testing/messaging/StandInPacketServer.h"

namespace standin {

class StandInUserServer : public StandInPacketServer {
  public:
    // Listens on preferredPort when it is free, or else on a port the system picks.
    explicit StandInUserServer(vocen::VocenConfig config, std::uint16_t preferredPort = 0);
    ~StandInUserServer() override;

    // Lets a user key log in as that user.
    void acceptUserKey(const std::string& userKey, const std::string& userID);
    // The user a key logged in as (the portal's identity check), or nullopt.
    std::optional<std::string> userOfKey(const std::string& userKey) const;
    // The 15003 result for a known key (0 success; 2 tells the client to forget this server).
    // An unknown key is always refused with 1.
    void setLoginResult(std::uint8_t result);
    // While set, a login with a key the server knows is cut off midway (the connection dropped,
    // nothing answered) and the key forgotten, as a server started again under each login: the
    // same key sent again is refused.
    void setBreakEveryKeysFirstLogin(bool breakIt);
    // While set, every session is dropped as soon as its login has been answered (a server that
    // loses each member right after letting him in).
    void setDropEverySessionAfterLogin(bool drop);
    // Off: a member may hold several sessions at once, each one still acting for him, and
    // deliveries go to his newest (a test's other device, beside the program's session). On by
    // default.
    void setOneSessionPerMember(bool one);
    // Sessions logged out because their member logged in on another connection.
    std::size_t displacedCount() const;
    static constexpr const char* kDisplacedReason = "logged in elsewhere";
    // The 15201 result.
    void setMessageResult(std::uint8_t result);
    // While set, a one-to-one or group message is never read: the connection that brings it is
    // dropped at once, as a connection lost under a send (nothing kept, delivered or answered).
    void setDropConnectionOnMessage(bool drop);
    // While set, a one-to-one or group message is read and lost: neither kept, delivered nor
    // answered, the connection left open, as a server that hung under it and lost it.
    void setLoseMessages(bool lose);
    // Makes (or replaces) a group of these user ids.
    void setGroupMembers(const std::string& groupID, std::vector<std::string> members);
    bool isGroupMember(const std::string& groupID, const std::string& userID) const;
    // The 15403 result for an accepted group message.
    void setGroupResult(std::uint8_t result);
    // Makes (or empties) a room; the result every enter gets (0 success).
    void setRoom(std::uint32_t roomID, std::uint8_t enterResult = 0);
    // Makes (or empties) a room whose enter answers (15301) end after the room id, without a
    // result byte, as a server that cut them short; nobody becomes a member of it.
    void setRoomWithCutShortEnterAnswer(std::uint32_t roomID);
    std::vector<std::string> roomMembers(std::uint32_t roomID) const;
    // The time written into delivered messages; 0: the time of each delivery.
    void setDeliveryTime(std::uint32_t seconds);

    struct Logged {
        std::int32_t msgID = 0;
        std::string senderID;
        std::string targetID;  // the receiving member, or the group
        bool group = false;
        std::uint32_t time = 0;
        std::uint8_t type = 0;  // content type
        platform::Bytes content;
    };
    void setKeepHistory(bool keep);
    // The kept messages still held, in the order accepted.
    std::vector<Logged> history() const;
    StandInChatHistory& chatHistory() { return chatHistory_; }
    const StandInChatHistory& chatHistory() const { return chatHistory_; }
    // The user keys kept per user: older ones no longer log in.
    static constexpr std::size_t kKeysPerUser = 16;

  protected:
    void handle(ConnectionId id, Connection& connection, const StandInPacket& packet) override;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> keys_;                     // user key -> user id
    std::map<std::string, std::vector<std::string>> keysOfUser_;  // oldest first
    std::uint8_t loginResult_ = 0;
    bool breakFirstLogins_ = false;
    bool dropAfterLogin_ = false;
    bool oneSessionPerMember_ = true;
    std::size_t displaced_ = 0;
    std::uint8_t messageResult_ = 0;
    bool dropOnMessage_ = false;
    bool loseMessages_ = false;
    std::uint32_t deliveryTime_ = 1700000000;
    std::map<std::string, std::vector<std::string>> groups_;
    std::uint8_t groupResult_ = 0;
    struct Room {
        std::uint8_t enterResult = 0;
        std::vector<std::string> members;
        bool enterAnswerCutShort = false;
    };
    std::map<std::uint32_t, Room> rooms_;
    bool keepHistory_ = false;
    StandInChatHistory chatHistory_;
    // Whether the message was kept (or nothing is kept): false when the history could not.
    bool keep(Logged message);
    // Answers a request from a connection that acts for nobody (never logged in, or logged out
    // for a newer session of its member) with a refusal, where the request has an answer.
    void refuseUnsigned(ConnectionId id, const StandInPacket& packet);
    void handleRoom(ConnectionId id, Connection& connection, const StandInPacket& packet);
};

}  // namespace standin
