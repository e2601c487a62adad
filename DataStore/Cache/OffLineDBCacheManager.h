#pragma once
// OffLineDBCacheManager: what a screen shows before the server answers. It reads the rows that
// earlier replies left in the offline cache and turns them into objects of the screen's
// context (found by the same key attributes the JSON parser uses, inserted when missing, so
// the reply later refills the same objects), or, for the business and marketing category
// trees, into plain records the screen keeps itself.
//
// Results: 200 success; -1 when a per-row save failed in the loaders that stop on it (the rows
// taken in before stay in the context); 1 from saveMOC() for a failed save. A statement that
// cannot be prepared yields no rows: list loaders give an empty list, the others 200. Values
// are always bound.
//
// The marketing library tree follows parent ids that came from the server: a node id is
// placed once (a row naming an id already in the tree is left out), and the tree stops at
// kMaxTreeDepth levels, so a cycle or an endless chain in the cached rows always ends.
//
// Stateless; main thread only, like the screens that call it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {
class ManagedObjectContext;
}
namespace vocen {
class VocenMessage;
}

namespace datastore {

class ChildSubCategory;
class EventList;

class OffLineDBCacheManager {
  public:
    using Context = std::shared_ptr<platform::ManagedObjectContext>;
    static constexpr std::size_t kMaxTreeDepth = 32;

    // The one shared instance; it has no state.
    static OffLineDBCacheManager& instance();

    // Page (from 0) of size rows of the information list, in the list's order.
    static std::int32_t handleInformationListDB(std::int32_t page, std::int32_t count,
                                                const Context& moc);
    static std::int32_t handleInformationImageWallDB(const Context& moc);
    // Every cached business category (deleted ones too) as a dictionary "param1" (the id as a
    // number) .. "param20"; each is also upserted as a BusinessItemModel (save failures are
    // ignored).
    static std::vector<platform::Value> handleBusinessCategoryDB(const Context& moc);
    // The category's project tree, two levels: "param1", "param2" numbers, "param3" ..
    // "param10" texts, the children under "list1".
    static std::vector<platform::Value> handleBusinessDetailDB(std::int32_t categoryId,
                                                               const Context& moc);
    static std::int32_t handleBusinessDetailImageDB(std::int32_t projectId, const Context& moc);
    // The events of one tab; a new event gets its cached pictures. Always 200.
    static std::int32_t handleCircleMarketingDB(std::int32_t eventType, const Context& moc);
    // The cached sign-up items of an event, added to it; 200, or -1 at the first failed save.
    static std::int32_t getCircleMarketingApply(std::int32_t eventId, const Context& moc,
                                                const std::shared_ptr<EventList>& eventList);
    static std::int32_t getCircleMarketingImages(std::int32_t eventId, const Context& moc,
                                                 const std::shared_ptr<EventList>& eventList);
    // Replaces the context's course detail of that id with one built from the course and
    // chapter caches; the final save's result (200 or 1).
    static std::int32_t handleCoureseChapterDB(std::int32_t courseId, const Context& moc);
    static std::int32_t handleCommunicateGroupListDB(const std::string& userId, const Context& moc);
    // The private-letter user of that id from the user cache, with display index 0; an id the
    // cache does not know is listed by its id alone (no name, no picture), never as user 0. An
    // id that is not a positive number changes nothing (200).
    static std::int32_t handlePrivateUserListDataModal(std::int32_t userId, const Context& moc);
    // The same for an id given as text (its leading integer).
    static std::int32_t handlePrivateUserListDataModal(const std::string& userId,
                                                       const Context& moc);
    // The marketing library's category tree from parent "-1" down.
    static std::vector<std::shared_ptr<ChildSubCategory>> handleAloneMarketingDB(
        const Context& moc);
    static std::int32_t handleBookRecommandDB(const Context& moc);
    // One page of a group's room messages, newest first.
    static std::vector<std::shared_ptr<vocen::VocenMessage>> handleGroupChatMessages(
        const std::string& groupId, std::int32_t pageNo, std::int32_t count);
    // 200 when the context saved (also with nothing to save), else 1.
    static std::int32_t saveMOC(const Context& moc);

  private:
    OffLineDBCacheManager() = default;
};

}  // namespace datastore
