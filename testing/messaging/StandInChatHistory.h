#pragma once
// StandInChatHistory: the messaging service's chat histories, one per chat: a group's, keyed by
// the group, and a one-to-one chat's, keyed by its two members (in either order), so a history
// is never found under a third member's name. Each chat holds the sample messages a test set,
// then the newest kMaxKept messages the service accepted in it (older ones are forgotten, and
// so is the least recently active chat beyond kMaxChats, sample chats apart): what it holds
// stays bounded however long it runs.
//
// A page costs by the size of the chat asked, never by the others, and is copied under a shared
// lock: pages are read side by side and hold up only the acceptance of a new message.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace standin {

struct StandInHistoryMessage {
    std::int32_t msgID = 0;
    std::string senderID;
    std::int32_t date = 0;
    std::uint8_t type = 0;  // content type
    platform::Bytes content;
};

class StandInChatHistory {
  public:
    static constexpr std::size_t kMaxKept = 2000;
    static constexpr std::size_t kMaxChats = 10000;
    // The number the first accepted message gets; the next ones count up from it.
    static constexpr std::int32_t kFirstKeptID = 100001;

    struct Chat {
        bool group = false;
        std::string first;   // the group, or one member
        std::string second;  // the other member ("" for a group)

        static Chat ofGroup(std::string groupID);
        static Chat between(std::string a, std::string b);
        std::string key() const;
    };

    // Which page: the newest `count` (all when 0 or less) of the messages before the one
    // numbered `beforeMsgID`, or of those dated before `beforeDate`, together with every message
    // of that second itself (a second can hold more than one page; the asker drops the
    // messages it has by their numbers).
    struct Paging {
        int count = 0;
        std::optional<std::int32_t> beforeMsgID;
        std::optional<std::int32_t> beforeDate;
    };

    // Replaces the chat's sample messages (kept messages stay, after them).
    void setSamples(const Chat& chat, std::vector<StandInHistoryMessage> messages);
    // Adds an accepted message at the end of its chat; the number given to it. Nothing when the
    // observer could not keep it: the message is then not added.
    std::optional<std::int32_t> append(const Chat& chat, StandInHistoryMessage message);
    // Puts back a message accepted earlier (by a service that kept it), with its number: it
    // goes at the end of its chat, and the next number given is past it.
    void restore(const Chat& chat, StandInHistoryMessage message);
    // Told of each message appended (as numbered) and of each chat forgotten (no message), in
    // the order they happen; called while the history is locked, so it must not call back. It
    // answers whether it kept the change; a message it could not keep is not appended (what it
    // answers for a forgotten chat is not asked).
    using Observer = std::function<bool(const Chat&, const StandInHistoryMessage*)>;
    void setObserver(Observer observer);
    // Oldest first. Nothing when `beforeMsgID` names no message of the chat.
    std::optional<std::vector<StandInHistoryMessage>> page(const Chat& chat,
                                                           const Paging& paging) const;

    struct Kept {
        Chat chat;
        StandInHistoryMessage message;
    };
    // The accepted messages still kept, in every chat, in the order accepted.
    std::vector<Kept> kept() const;
    std::size_t chatCount() const;

  private:
    struct Entry {
        Chat chat;
        std::vector<StandInHistoryMessage> samples;
        std::vector<StandInHistoryMessage> kept;  // a ring of kMaxKept once full
        std::size_t oldest = 0;                   // the ring's oldest slot
        std::uint64_t lastActive = 0;
        // The messages in order: samples, then the kept ones oldest first.
        template <class F>
        void forEach(F&& f) const;
        std::size_t size() const { return samples.size() + kept.size(); }
    };
    void evictIdleChat();
    Entry& entryFor(const Chat& chat);  // under the lock; made (an idle chat evicted) if new
    void add(Entry& entry, StandInHistoryMessage message);  // under the lock

    mutable std::shared_mutex mutex_;
    std::map<std::string, Entry> chats_;
    std::int32_t nextID_ = kFirstKeptID;
    std::uint64_t activity_ = 0;
    Observer observer_;
};

}  // namespace standin
