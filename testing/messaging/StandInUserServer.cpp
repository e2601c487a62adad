/*
 * Plays the message server that chat clients log in to with a user key, then send one-to-one,
 * group and room messages through. Each packet enters at handle(), which applies the switches that
 * simulate failures, turns away connections without a member, and does the work itself or passes
 * room commands to handleRoom(). A key must have gone through acceptUserKey() before a login with
 * it succeeds, and groups and rooms exist only once set. The setters and the packet path share
 * their tables and switches under mutex_. For messages, what is needed is copied out under the
 * lock, and recipients are looked up and pushed to after it is released.
 */
#include "testing/messaging/StandInUserServer.h"

#include <algorithm>
#include <ctime>

#include "testing/messaging/StandInBody.h"
#include "testing/messaging/StandInMessages.h"

namespace standin {

namespace {

// Whether a delivery of this plain body reaches a member: enciphered (padded to whole 8-byte
// blocks, at least one pad byte) it must stay within the body limit every member's kit accepts.
// A message whose delivery would not is refused rather than sent to no one's use.
bool deliverable(const platform::Bytes& body) {
    constexpr std::size_t kMaxBody = 65530;
    // The pad always adds 1 to 8 bytes, so a body already on a block boundary grows by a whole
    // block. 65527 bytes become 8190 * 8 + 8 = 65528 and pass; 65528 bytes become 65536 and are
    // refused.
    return body.size() / 8 * 8 + 8 <= kMaxBody;
}

}  // namespace

StandInUserServer::StandInUserServer(vocen::VocenConfig config, std::uint16_t preferredPort)
    : StandInPacketServer(std::move(config), preferredPort) {}

// The body of a destructor runs before the members are destroyed, so the stop comes while the
// tables and the mutex that handle() uses still exist.
StandInUserServer::~StandInUserServer() { stop(); }

// Keeps keys_ (key to member) and keysOfUser_ (member to his keys, oldest first) in step. Both
// must change together, or the bound below would forget the wrong keys.
void StandInUserServer::acceptUserKey(const std::string& userKey, const std::string& userID) {
    std::lock_guard lock(mutex_);
    // A key accepted again leaves its old place first, whoever held it. For the same member it
    // then counts as his newest and is never listed twice; for another member it changes hands.
    if (auto old = keys_.find(userKey); old != keys_.end())
        std::erase(keysOfUser_[old->second], userKey);
    keys_[userKey] = userID;
    auto& mine = keysOfUser_[userID];
    mine.push_back(userKey);
    // One key is added per call, so forgetting the single oldest one is enough to return to the
    // bound. Logins with the forgotten key are refused from then on.
    if (mine.size() > kKeysPerUser) {
        keys_.erase(mine.front());
        mine.erase(mine.begin());
    }
}

std::optional<std::string> StandInUserServer::userOfKey(const std::string& userKey) const {
    std::lock_guard lock(mutex_);
    auto it = keys_.find(userKey);
    if (it == keys_.end()) return std::nullopt;
    return it->second;
}

// While on, a login with an accepted key uses the key up and closes the connection without an
// answer. The same key is then unknown until acceptUserKey() is called with it again.
void StandInUserServer::setBreakEveryKeysFirstLogin(bool breakIt) {
    std::lock_guard lock(mutex_);
    breakFirstLogins_ = breakIt;
}

// The drop comes after a successful login is answered and the session registered, so the client
// sees a login that worked and then a lost connection.
void StandInUserServer::setDropEverySessionAfterLogin(bool drop) {
    std::lock_guard lock(mutex_);
    dropAfterLogin_ = drop;
}

// Consulted at each successful login only; sessions already open side by side stay as they are
// when this is turned on.
void StandInUserServer::setOneSessionPerMember(bool one) {
    std::lock_guard lock(mutex_);
    oneSessionPerMember_ = one;
}

std::size_t StandInUserServer::displacedCount() const {
    std::lock_guard lock(mutex_);
    return displaced_;
}

// Applies to logins with an accepted key. An unknown key, an unreadable request or another version
// gets 1 whatever is set here. Any result but 0 leaves the connection without the new login.
void StandInUserServer::setLoginResult(std::uint8_t result) {
    std::lock_guard lock(mutex_);
    loginResult_ = result;
}

// For one-to-one messages only. Any value but 0 is sent back as it is, and the message is neither
// kept nor delivered; with 0, a message can still end as 1 when it is too large or cannot be kept.
void StandInUserServer::setMessageResult(std::uint8_t result) {
    std::lock_guard lock(mutex_);
    messageResult_ = result;
}

// Covers one-to-one and group messages, not room messages, and wins over setLoseMessages() when
// both are on.
void StandInUserServer::setDropConnectionOnMessage(bool drop) {
    std::lock_guard lock(mutex_);
    dropOnMessage_ = drop;
}

// A lost message is not answered, kept or delivered, while the connection stays open, so the
// sender can learn of it only by waiting in vain.
void StandInUserServer::setLoseMessages(bool lose) {
    std::lock_guard lock(mutex_);
    loseMessages_ = lose;
}

void StandInUserServer::setGroupMembers(const std::string& groupID,
                                        std::vector<std::string> members) {
    std::lock_guard lock(mutex_);
    groups_[groupID] = std::move(members);
}

bool StandInUserServer::isGroupMember(const std::string& groupID, const std::string& userID) const {
    std::lock_guard lock(mutex_);
    auto group = groups_.find(groupID);
    return group != groups_.end() &&
           std::find(group->second.begin(), group->second.end(), userID) != group->second.end();
}

// What members of a group get for their messages; a sender outside the group, or an unknown group,
// gets 1 regardless.
void StandInUserServer::setGroupResult(std::uint8_t result) {
    std::lock_guard lock(mutex_);
    groupResult_ = result;
}

// Setting a room again replaces it whole: whoever was inside is out and has to enter once more.
void StandInUserServer::setRoom(std::uint32_t roomID, std::uint8_t enterResult) {
    std::lock_guard lock(mutex_);
    rooms_[roomID] = Room{enterResult, {}};
}

// The enter answer then ends after the room ID, without its result byte, and the member is not
// added to the room.
void StandInUserServer::setRoomWithCutShortEnterAnswer(std::uint32_t roomID) {
    std::lock_guard lock(mutex_);
    rooms_[roomID] = Room{0, {}, true};
}

std::vector<std::string> StandInUserServer::roomMembers(std::uint32_t roomID) const {
    std::lock_guard lock(mutex_);
    auto it = rooms_.find(roomID);
    return it == rooms_.end() ? std::vector<std::string>{} : it->second.members;
}

// With this off, keep() reports success without storing, so messages are still delivered.
void StandInUserServer::setKeepHistory(bool keep) {
    std::lock_guard lock(mutex_);
    keepHistory_ = keep;
}

std::vector<StandInUserServer::Logged> StandInUserServer::history() const {
    std::vector<Logged> out;
    for (auto& [chat, m] : chatHistory_.kept()) {
        // For a group, chat.first is the group's ID and so already the target. For a one-to-one
        // chat it is just one of the two members, which the next step corrects when he is the
        // sender.
        Logged logged{
            m.msgID, m.senderID, chat.first, chat.group, static_cast<std::uint32_t>(m.date),
            m.type,  m.content};
        // In the chat of "a" (first) and "b" (second), a message from "a" gets the target "b",
        // while one from "b" keeps "a".
        if (!chat.group && m.senderID == chat.first) logged.targetID = chat.second;
        out.push_back(std::move(logged));
    }
    return out;
}

// False means the history did not take the message, and the callers then refuse it. They call this
// before any delivery, so that nobody receives a message its sender is told has failed.
bool StandInUserServer::keep(Logged message) {
    {
        std::lock_guard lock(mutex_);
        if (!keepHistory_) return true;
    }
    const auto chat = message.group
                          ? StandInChatHistory::Chat::ofGroup(message.targetID)
                          : StandInChatHistory::Chat::between(message.senderID, message.targetID);
    // The time is stored signed and cast back in history(). The round trip loses nothing:
    // 3000000000 is kept as -1294967296 and comes out as 3000000000 again.
    return chatHistory_
        .append(chat, {0, std::move(message.senderID), static_cast<std::int32_t>(message.time),
                       message.type, std::move(message.content)})
        .has_value();
}

void StandInUserServer::handleRoom(ConnectionId id, Connection& connection,
                                   const StandInPacket& packet) {
    StandInBodyReader reader(packet.body);
    const auto roomID = reader.u32();
    // Every room answer begins with the room ID, so a packet too short to hold one cannot be
    // answered.
    if (!roomID) return;
    const std::string& me = connection.userID;
    auto answerWith = [&](std::uint8_t result) {
        StandInBodyWriter body;
        body.u32(*roomID).u8(result);
        answer(id, packet.command, static_cast<std::uint16_t>(packet.command + 1), body.take());
    };
    std::vector<std::string> others;
    bool member = false;
    std::uint32_t time;
    {
        std::lock_guard lock(mutex_);
        // A delivery time of 0 means the clock; any other value is used as it is, which makes
        // deliveries repeatable.
        time = deliveryTime_ ? deliveryTime_ : static_cast<std::uint32_t>(std::time(nullptr));
        auto room = rooms_.find(*roomID);
        if (room != rooms_.end()) {
            auto& members = room->second.members;
            // Taken before a leave removes the member, so that kLeaveRoom can still tell someone
            // who was inside (answer 0) from someone who was not (answer 5).
            member = std::find(members.begin(), members.end(), me) != members.end();
            const bool cutShort = room->second.enterAnswerCutShort;
            // Entering twice succeeds both times but lists the member once. A refused or cut-short
            // entry leaves the list unchanged.
            if (packet.command == command::kEnterRoom && room->second.enterResult == 0 &&
                !cutShort && !member)
                members.push_back(me);
            if (packet.command == command::kLeaveRoom) std::erase(members, me);
            for (const auto& m : members)
                if (m != me) others.push_back(m);
            if (packet.command == command::kEnterRoom) {
                const std::uint8_t result = room->second.enterResult;
                StandInBodyWriter body;
                body.u32(*roomID);
                if (!cutShort) body.u8(result);
                answer(id, packet.command, static_cast<std::uint16_t>(packet.command + 1),
                       body.take());
                return;
            }
        } else if (packet.command == command::kEnterRoom) {
            StandInBodyWriter body;
            body.u32(*roomID).u8(1);
            answer(id, packet.command, static_cast<std::uint16_t>(packet.command + 1), body.take());
            return;
        }
    }
    // Works from the names copied under the lock; a member without a connection is passed over.
    auto tellOthers = [&](std::uint16_t command, const platform::Bytes& body) {
        for (const auto& m : others)
            if (auto to = connectionOf(m)) push(*to, command, body);
    };
    switch (packet.command) {
        case command::kLeaveRoom:
            answerWith(member ? 0 : 5);
            break;
        case command::kRoomUserList: {
            StandInBodyWriter body;
            std::vector<std::string> all = others;
            // A caller who is in the room is put at the head of the list, since others leaves him
            // out.
            if (member) all.insert(all.begin(), me);
            body.u32(*roomID).textList(all).u8(member ? 0 : 1);
            answer(id, packet.command, static_cast<std::uint16_t>(packet.command + 1), body.take());
            break;
        }
        case command::kRoomMessage: {
            const auto type = reader.u8();
            const auto content = reader.buf16();
            // Bytes left over after the content make the message malformed, and it is refused as a
            // whole. Room messages do not pass through keep(), so history() never shows them.
            bool ok = member && type && content && reader.atEnd();
            platform::Bytes delivery;
            if (ok) {
                StandInBodyWriter body;
                body.u32(*roomID).u8(*type).text(me).u32(time).buf16(*content);
                delivery = body.take();
                ok = deliverable(delivery);
            }
            if (ok) tellOthers(command::kRoomMessageNotify, delivery);
            answerWith(ok ? 0 : 1);
            break;
        }
        case command::kRoomVoiceBegin: {
            if (member) {
                StandInBodyWriter body;
                body.u32(*roomID).text(me).u32(0).u32(0);
                tellOthers(command::kRoomVoiceBeginNotify, body.take());
            }
            answerWith(member ? 0 : 1);
            break;
        }
        case command::kRoomVoiceData: {
            const auto frames = reader.u8();
            const auto data = reader.buf8();
            // Voice data is never answered, even when it is dropped because the sender is outside
            // the room or the frames cannot be read.
            if (member && frames && data) {
                StandInBodyWriter body;
                body.u32(*roomID).u32(0).u8(*frames).buf8(*data);
                tellOthers(command::kRoomVoiceDataNotify, body.take());
            }
            break;
        }
        case command::kRoomVoiceEnd: {
            if (member) {
                StandInBodyWriter body;
                body.u32(*roomID).u32(0);
                tellOthers(command::kRoomVoiceEndNotify, body.take());
            }
            answerWith(member ? 0 : 1);
            break;
        }
        default:
            break;
    }
}

void StandInUserServer::setDeliveryTime(std::uint32_t seconds) {
    std::lock_guard lock(mutex_);
    deliveryTime_ = seconds;
}

// Gives a connection without a member the refusal in the shape its command normally gets, so that
// the client can read it and does not wait.
void StandInUserServer::refuseUnsigned(ConnectionId id, const StandInPacket& packet) {
    const auto reply = static_cast<std::uint16_t>(packet.command + 1);
    switch (packet.command) {
        case command::kShortMessage:
        case command::kGroupMessage:
            answer(id, packet.command, reply, shortMessageAnswerBody("", 1));
            return;
        case command::kEnterRoom:
        case command::kLeaveRoom:
        case command::kRoomUserList:
        case command::kRoomMessage:
        case command::kRoomVoiceBegin:
        case command::kRoomVoiceEnd: {
            StandInBodyReader reader(packet.body);
            const auto roomID = reader.u32();
            if (!roomID) return;
            StandInBodyWriter body;
            body.u32(*roomID);
            // The user list answer carries its list before the result, so an empty one has to fill
            // that place.
            if (packet.command == command::kRoomUserList) body.textList({});
            body.u8(1);
            answer(id, packet.command, reply, body.take());
            return;
        }
        default:
            return;  // no answer (voice data, keep-alives)
    }
}

void StandInUserServer::handle(ConnectionId id, Connection& connection,
                               const StandInPacket& packet) {
    // Comes before the check for a member, so these two switches also act on connections that
    // never logged in.
    if (packet.command == command::kShortMessage || packet.command == command::kGroupMessage) {
        bool dropNow = false;
        bool lose = false;
        {
            std::lock_guard lock(mutex_);
            dropNow = dropOnMessage_;
            lose = loseMessages_;
        }
        if (dropNow) {
            drop(id);
            return;
        }
        if (lose) return;
    }
    // Only a logged-in session acts for a member: a connection that never logged in, or whose
    // member has logged in elsewhere since, sends nothing in anyone's name.
    const bool needsMember = packet.command != command::kUserLogin &&
                             packet.command != command::kLogout &&
                             packet.command != command::kOnline;
    if (needsMember && connection.userID.empty()) {
        refuseUnsigned(id, packet);
        return;
    }
    switch (packet.command) {
        case command::kUserLogin: {
            auto request = readUserLoginRequest(packet.body);
            std::string userID;
            std::uint8_t result = 1;
            bool cutOff = false;
            if (request && request->version == "3000") {
                const std::string key(request->key.begin(), request->key.end());
                std::lock_guard lock(mutex_);
                if (auto it = keys_.find(key); it != keys_.end()) {
                    userID = it->second;
                    result = loginResult_;
                    if (breakFirstLogins_) {
                        // The owner's name is read through the iterator, so his list must be
                        // cleared of the key before the entry itself is erased.
                        std::erase(keysOfUser_[it->second], key);
                        keys_.erase(it);
                        cutOff = true;
                    }
                }
            }
            if (cutOff) {
                drop(id);
                break;
            }
            // The login answer travels plain; the client enciphers from then on.
            answer(id, packet.command, command::kUserLoginAnswer, resultAnswerBody(result), true);
            if (result == 0) {
                bool one = true, dropNow = false;
                {
                    std::lock_guard lock(mutex_);
                    one = oneSessionPerMember_;
                    dropNow = dropAfterLogin_;
                }
                std::optional<ConnectionId> earlier;
                // Looked up before setUserID() gives this connection the same name, while the only
                // match can be an earlier one.
                if (one) earlier = connectionOf(userID);
                setUserID(id, userID);
                // Must follow the plain login answer above; enabled earlier, the two sides would
                // disagree on where enciphering begins.
                connection.codec.enableCipher(request->key);
                // Without an earlier session value_or() yields id itself, and a second login on
                // the same connection finds id too; neither displaces anything. With an earlier 7
                // and a new 9, 7 is displaced. The base's connection() needs its full name because
                // the parameter hides it.
                if (earlier.value_or(id) != id) {
                    // The member's earlier session is over: it is told so, and acts for him no
                    // more, so it is never left connected and deaf.
                    if (auto* old = StandInPacketServer::connection(*earlier)) old->userID.clear();
                    {
                        std::lock_guard lock(mutex_);
                        ++displaced_;
                    }
                    StandInBodyWriter reason;
                    reason.text(kDisplacedReason);
                    push(*earlier, command::kForceLogout, reason.take());
                }
                if (dropNow) drop(id);
            }
            break;
        }
        // Answered with 0 even on a connection without a member, as needsMember lets this command
        // through.
        case command::kLogout:
            answer(id, packet.command, command::kLogoutAnswer, resultAnswerBody(0));
            break;
        case command::kShortMessage: {
            auto message = readShortMessageRequest(packet.body);
            std::uint8_t result;
            std::uint32_t time;
            {
                std::lock_guard lock(mutex_);
                result = message ? messageResult_ : 1;
                time =
                    deliveryTime_ ? deliveryTime_ : static_cast<std::uint32_t>(std::time(nullptr));
            }
            // Size is checked before keep(), so a message too large to deliver never enters the
            // history.
            if (message && result == 0) {
                const auto body = shortMessageNotifyBody(
                    {connection.userID, message->contentType, time, message->content});
                if (!deliverable(body)) result = 1;
            }
            // A message the service cannot keep is refused, as the real service refuses what it
            // cannot store: the sender is told, and nobody gets it.
            if (message && result == 0 &&
                !keep({0, connection.userID, message->peerID, false, time, message->contentType,
                       message->content}))
                result = 1;
            if (message && result == 0) {
                // A peer who is not connected changes nothing for the sender: the answer is still
                // 0, and the message is found only in the history, if that is kept.
                if (auto to = connectionOf(message->peerID)) {
                    StandInShortMessage delivery{connection.userID, message->contentType, time,
                                                 message->content};
                    push(*to, command::kShortMessageNotify, shortMessageNotifyBody(delivery));
                }
            }
            answer(id, packet.command, command::kShortMessageAnswer,
                   shortMessageAnswerBody("", result));
            break;
        }
        case command::kGroupMessage: {
            auto message = readGroupMessageRequest(packet.body);
            std::uint8_t result = 1;
            std::uint32_t time;
            std::vector<std::string> others;
            {
                std::lock_guard lock(mutex_);
                time =
                    deliveryTime_ ? deliveryTime_ : static_cast<std::uint32_t>(std::time(nullptr));
                // An unreadable request takes the same way as an unknown group. The result can
                // therefore be 0 only when message holds a value, which the uses below rely on.
                auto group = message ? groups_.find(message->groupID) : groups_.end();
                if (group != groups_.end()) {
                    const auto& members = group->second;
                    if (std::find(members.begin(), members.end(), connection.userID) !=
                        members.end()) {
                        result = groupResult_;
                        for (const auto& member : members)
                            if (member != connection.userID) others.push_back(member);
                    }
                }
            }
            StandInGroupMessage delivery;
            platform::Bytes body;
            if (result == 0) {
                delivery = {message->groupID, message->contentType, connection.userID, time,
                            message->content};
                // Built once, as every recipient gets the same bytes, and the size check then
                // holds for all of them.
                body = groupMessageNotifyBody(delivery);
                if (!deliverable(body)) result = 1;
            }
            if (result == 0 && !keep({0, connection.userID, message->groupID, true, time,
                                      message->contentType, message->content}))
                result = 1;
            if (result == 0) {
                for (const auto& member : others)
                    if (auto to = connectionOf(member))
                        push(*to, command::kGroupMessageNotify, body);
            }
            answer(id, packet.command, command::kGroupMessageAnswer,
                   shortMessageAnswerBody("", result));
            break;
        }
        case command::kEnterRoom:
        case command::kLeaveRoom:
        case command::kRoomUserList:
        case command::kRoomMessage:
        case command::kRoomVoiceBegin:
        case command::kRoomVoiceData:
        case command::kRoomVoiceEnd:
            handleRoom(id, connection, packet);
            break;
        default:
            break;  // keep-alives and anything else: recorded only
    }
}

}  // namespace standin
