#include "testing/messaging/StandInChatHistory.h"

#include <algorithm>
#include <mutex>

namespace standin {

StandInChatHistory::Chat StandInChatHistory::Chat::ofGroup(std::string groupID) {
    return Chat{true, std::move(groupID), {}};
}

StandInChatHistory::Chat StandInChatHistory::Chat::between(std::string a, std::string b) {
    if (b < a) std::swap(a, b);
    return Chat{false, std::move(a), std::move(b)};
}

std::string StandInChatHistory::Chat::key() const {
    // Ids never hold a NUL byte; the kind comes first so a group and a member never meet.
    std::string key = group ? "g" : "p";
    key.push_back('\0');
    key += first;
    key.push_back('\0');
    key += second;
    return key;
}

template <class F>
void StandInChatHistory::Entry::forEach(F&& f) const {
    for (const auto& m : samples) f(m);
    for (std::size_t i = 0; i < kept.size(); ++i) f(kept[(oldest + i) % kept.size()]);
}

void StandInChatHistory::setSamples(const Chat& chat, std::vector<StandInHistoryMessage> messages) {
    std::unique_lock lock(mutex_);
    Entry& entry = chats_[chat.key()];
    entry.chat = chat;
    entry.samples = std::move(messages);
    entry.lastActive = ++activity_;
}

StandInChatHistory::Entry& StandInChatHistory::entryFor(const Chat& chat) {
    const std::string key = chat.key();
    auto it = chats_.find(key);
    if (it == chats_.end()) {
        if (chats_.size() >= kMaxChats) evictIdleChat();
        it = chats_.emplace(key, Entry{}).first;
        it->second.chat = chat;
    }
    return it->second;
}

std::optional<std::int32_t> StandInChatHistory::append(const Chat& chat,
                                                       StandInHistoryMessage message) {
    std::unique_lock lock(mutex_);
    message.msgID = nextID_;
    // Kept first, so that a message the observer could not keep leaves no trace here either.
    if (observer_ && !observer_(chat, &message)) return std::nullopt;
    ++nextID_;
    const std::int32_t id = message.msgID;
    add(entryFor(chat), std::move(message));
    return id;
}

void StandInChatHistory::restore(const Chat& chat, StandInHistoryMessage message) {
    std::unique_lock lock(mutex_);
    Entry& entry = entryFor(chat);
    if (message.msgID >= nextID_) nextID_ = message.msgID + 1;
    add(entry, std::move(message));
}

void StandInChatHistory::add(Entry& entry, StandInHistoryMessage message) {
    if (entry.kept.size() < kMaxKept) {
        entry.kept.push_back(std::move(message));
    } else {
        entry.kept[entry.oldest] = std::move(message);
        entry.oldest = (entry.oldest + 1) % kMaxKept;
    }
    entry.lastActive = ++activity_;
}

void StandInChatHistory::setObserver(Observer observer) {
    std::unique_lock lock(mutex_);
    observer_ = std::move(observer);
}

void StandInChatHistory::evictIdleChat() {
    auto idle = chats_.end();
    for (auto it = chats_.begin(); it != chats_.end(); ++it) {
        if (!it->second.samples.empty()) continue;
        if (idle == chats_.end() || it->second.lastActive < idle->second.lastActive) idle = it;
    }
    if (idle == chats_.end()) return;
    if (observer_) observer_(idle->second.chat, nullptr);
    chats_.erase(idle);
}

std::optional<std::vector<StandInHistoryMessage>> StandInChatHistory::page(
    const Chat& chat, const Paging& paging) const {
    std::vector<StandInHistoryMessage> out;
    std::shared_lock lock(mutex_);
    auto it = chats_.find(chat.key());
    if (it == chats_.end()) {
        if (paging.beforeMsgID && *paging.beforeMsgID != 0) return std::nullopt;
        return out;
    }
    std::vector<const StandInHistoryMessage*> all;
    all.reserve(it->second.size());
    it->second.forEach([&](const StandInHistoryMessage& m) { all.push_back(&m); });

    auto newest = [&](std::vector<const StandInHistoryMessage*>& list) {
        if (paging.count > 0 && list.size() > static_cast<std::size_t>(paging.count))
            list.erase(list.begin(), list.end() - paging.count);
    };
    std::vector<const StandInHistoryMessage*> chosen;
    if (paging.beforeMsgID && *paging.beforeMsgID != 0) {
        auto at = std::find_if(all.begin(), all.end(), [&](const StandInHistoryMessage* m) {
            return m->msgID == *paging.beforeMsgID;
        });
        if (at == all.end()) return std::nullopt;
        chosen.assign(all.begin(), at);
        newest(chosen);
    } else if (paging.beforeDate) {
        const std::int32_t second = *paging.beforeDate;
        std::vector<const StandInHistoryMessage*> older;
        for (const auto* m : all)
            if (m->date < second) older.push_back(m);
        newest(older);
        // The older page and that whole second, in the chat's order.
        auto next = older.begin();
        for (const auto* m : all) {
            if (next != older.end() && *next == m) {
                chosen.push_back(m);
                ++next;
            } else if (m->date == second) {
                chosen.push_back(m);
            }
        }
    } else {
        chosen = std::move(all);
        newest(chosen);
    }
    out.reserve(chosen.size());
    for (const auto* m : chosen) out.push_back(*m);
    return out;
}

std::vector<StandInChatHistory::Kept> StandInChatHistory::kept() const {
    std::vector<Kept> out;
    {
        std::shared_lock lock(mutex_);
        for (const auto& [key, entry] : chats_) {
            for (std::size_t i = 0; i < entry.kept.size(); ++i)
                out.push_back({entry.chat, entry.kept[(entry.oldest + i) % entry.kept.size()]});
        }
    }
    std::sort(out.begin(), out.end(),
              [](const Kept& a, const Kept& b) { return a.message.msgID < b.message.msgID; });
    return out;
}

std::size_t StandInChatHistory::chatCount() const {
    std::shared_lock lock(mutex_);
    return chats_.size();
}

}  // namespace standin
