#pragma once
// TpvCoreDataUtils: the object-context calls every reply parser, cache loader and list screen
// makes: fetch one, many or a count, test for an object, delete with a predicate and save, and
// the fetched-results controller of a list screen. No state; all static.
//
// A predicate of nullopt means every object of the entity; empty sort descriptors mean no
// order beyond insertion order. A fetch that fails (an entity nobody registered, no context)
// gives no object, an empty list or 0, and is not logged. Failed deletes are written to the
// debug log; failed saves come back as false.
//
// Main thread only, with the main object context.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/coredata/FetchRequest.h"

namespace platform {
class FetchedResultsController;
class ManagedObject;
class ManagedObjectContext;
}  // namespace platform

namespace tpvlib {

class TpvCoreDataUtils {
  public:
    using Context = std::shared_ptr<platform::ManagedObjectContext>;
    using ObjectPtr = std::shared_ptr<platform::ManagedObject>;
    using Objects = std::vector<ObjectPtr>;
    using Predicate = std::optional<platform::FetchRequest::Predicate>;
    using SortDescriptors = std::vector<platform::FetchRequest::SortDescriptor>;
    using Controller = std::shared_ptr<platform::FetchedResultsController>;

    // The first matching object (the fetch asks for one), or nullptr.
    static ObjectPtr fetchObjectFromMOC(const Context& moc, const std::string& entityName,
                                        const Predicate& predicate);
    // All matching objects; nullopt when the fetch failed. (Property values are always loaded
    // here; the flag is kept for the callers that state it.)
    static std::optional<Objects> loadObjectsFromMOC(const Context& moc,
                                                     const std::string& entityName,
                                                     const Predicate& predicate,
                                                     bool includesPropertyValues);
    // All matching objects, empty when none or when the fetch failed.
    static Objects fetchObjectsFromMOC(const Context& moc, const std::string& entityName,
                                       const Predicate& predicate);
    static std::size_t objectCountsFromMOC(const Context& moc, const std::string& entityName,
                                           const Predicate& predicate);
    // Matching objects in the order of sortDescs; a limit of 0 or less means no limit.
    static Objects fetchObjectsFromMOCSortDescs(const Context& moc, const std::string& entityName,
                                                const Predicate& predicate,
                                                const SortDescriptors& sortDescs,
                                                int limitedNumber = 0);
    static bool objectInMOC(const Context& moc, const std::string& entityName,
                            const Predicate& predicate);
    static Objects objectsInMOC(const Context& moc, const std::string& entityName,
                                const SortDescriptors& sortDescKeys, const Predicate& predicate);
    // The first object of objectsInMOC(), or nullptr: how parsers find the object a reply
    // entry updates instead of inserting a second one.
    static ObjectPtr hasSameObjectAlready(const Context& moc, const std::string& entityName,
                                          const SortDescriptors& sortDescKeys,
                                          const Predicate& predicate);
    // Whether the entity has any object at all.
    static bool objectInLocalStorage(const Context& moc, const std::string& entityName);

    // Deletes every matching object and saves. True on success and when nothing matched (no
    // save then); false after a failed save, logged as "Delete all <entity> failed: <domain>".
    static bool deleteEntitiesFromMOC(const Context& moc, const std::string& entityName,
                                      const Predicate& predicate);
    // Deletes the given objects and saves. False when there is no context or the save fails
    // (logged as "Delete failed: <domain>"); an empty list changes nothing.
    static bool deleteEntitiesFromMOCEntities(const Context& moc, const Objects& entities);
    // As deleteEntitiesFromMOC(); a failed save is also reported on the console. No predicate:
    // every object of the entity.
    static bool doDelete(const Context& moc, const std::string& entityName,
                         const Predicate& predicate = std::nullopt);
    // doDelete() of "Report", "Upcoming", "ClassGroup", "Industry" and "UserCountry" in that
    // order, stopping at the first failure; true when all succeed.
    static bool deleteAllObjects(const Context& moc);
    // Deletes every matching object and saves when that changed anything; a failed save is
    // logged as "Clear class failed.".
    static void unLoadObject(const Context& moc, const Predicate& predicate,
                             const std::string& entityName);
    // Saves when the context has changes. True on success or when there was nothing to save;
    // false when the save failed or there is no context.
    static bool saveMOCChange(const Context& moc);

    // existing when there is one (unchanged); otherwise a new controller over a fetch of the
    // entity with the predicate and sort descriptors, the section key path (empty: one section)
    // and the cache "<entity>Cache". The fetch is not performed.
    static Controller fetchObject(const Context& moc, const Controller& existing,
                                  const std::string& entityName,
                                  const std::string& sectionNameKeyPath,
                                  const SortDescriptors& sortDescriptors,
                                  const Predicate& predicate);
    // "<entity>Cache", the cache name every controller of that entity shares.
    static std::string cacheNameForEntity(const std::string& entityName);
};

}  // namespace tpvlib
