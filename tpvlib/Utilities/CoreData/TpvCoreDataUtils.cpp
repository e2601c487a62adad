#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"

#include "platform/coredata/FetchedResultsController.h"
#include "platform/coredata/ManagedObject.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/Log.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace tpvlib {

namespace {

using platform::FetchRequest;
using platform::ManagedObjectContext;

FetchRequest makeRequest(const std::string& entityName,
                         const TpvCoreDataUtils::Predicate& predicate,
                         const TpvCoreDataUtils::SortDescriptors& sortDescs = {},
                         std::size_t limit = 0) {
    FetchRequest request(entityName);
    request.predicate = predicate;
    request.sortDescriptors = sortDescs;
    request.fetchLimit = limit;
    return request;
}

std::optional<TpvCoreDataUtils::Objects> execute(const TpvCoreDataUtils::Context& moc,
                                                 const FetchRequest& request) {
    if (!moc) return std::nullopt;
    return moc->execute(request);
}

// Saves only when something is pending, so an untouched context never reports a failure.
bool saveIfChanged(ManagedObjectContext& moc, ManagedObjectContext::Error* error) {
    return !moc.hasChanges() || moc.save(error);
}

enum class DeleteReport { LogOnly, LogAndConsole };

bool deleteMatching(const TpvCoreDataUtils::Context& moc, const std::string& entityName,
                    const TpvCoreDataUtils::Predicate& predicate, DeleteReport report) {
    std::optional<TpvCoreDataUtils::Objects> objects =
        execute(moc, makeRequest(entityName, predicate));
    // A failed fetch has nothing to delete either.
    if (!objects || objects->empty()) return true;
    for (const auto& object : *objects) moc->deleteObject(object);
    ManagedObjectContext::Error error;
    if (!saveIfChanged(*moc, &error)) {
        TPV_LOG("Delete all %s failed: %s", entityName.c_str(), error.domain.c_str());
        if (report == DeleteReport::LogAndConsole)
            platform::log("Delete all " + entityName + " failed: " + error.domain + " (" +
                          error.message + ")");
        return false;
    }
    return true;
}

}  // namespace

TpvCoreDataUtils::ObjectPtr TpvCoreDataUtils::fetchObjectFromMOC(const Context& moc,
                                                                 const std::string& entityName,
                                                                 const Predicate& predicate) {
    std::optional<Objects> objects = execute(moc, makeRequest(entityName, predicate, {}, 1));
    if (!objects || objects->empty()) return nullptr;
    return objects->front();
}

std::optional<TpvCoreDataUtils::Objects> TpvCoreDataUtils::loadObjectsFromMOC(
    const Context& moc, const std::string& entityName, const Predicate& predicate,
    bool /*includesPropertyValues*/) {
    // Objects here always carry their values; there is no fault to skip.
    return execute(moc, makeRequest(entityName, predicate));
}

TpvCoreDataUtils::Objects TpvCoreDataUtils::fetchObjectsFromMOC(const Context& moc,
                                                                const std::string& entityName,
                                                                const Predicate& predicate) {
    return loadObjectsFromMOC(moc, entityName, predicate, true).value_or(Objects{});
}

std::size_t TpvCoreDataUtils::objectCountsFromMOC(const Context& moc, const std::string& entityName,
                                                  const Predicate& predicate) {
    if (!moc) return 0;
    return moc->count(makeRequest(entityName, predicate)).value_or(0);
}

TpvCoreDataUtils::Objects TpvCoreDataUtils::fetchObjectsFromMOCSortDescs(
    const Context& moc, const std::string& entityName, const Predicate& predicate,
    const SortDescriptors& sortDescs, int limitedNumber) {
    std::size_t limit = limitedNumber > 0 ? static_cast<std::size_t>(limitedNumber) : 0;
    return execute(moc, makeRequest(entityName, predicate, sortDescs, limit)).value_or(Objects{});
}

bool TpvCoreDataUtils::objectInMOC(const Context& moc, const std::string& entityName,
                                   const Predicate& predicate) {
    return fetchObjectFromMOC(moc, entityName, predicate) != nullptr;
}

TpvCoreDataUtils::Objects TpvCoreDataUtils::objectsInMOC(const Context& moc,
                                                         const std::string& entityName,
                                                         const SortDescriptors& sortDescKeys,
                                                         const Predicate& predicate) {
    return fetchObjectsFromMOCSortDescs(moc, entityName, predicate, sortDescKeys);
}

TpvCoreDataUtils::ObjectPtr TpvCoreDataUtils::hasSameObjectAlready(
    const Context& moc, const std::string& entityName, const SortDescriptors& sortDescKeys,
    const Predicate& predicate) {
    Objects objects = objectsInMOC(moc, entityName, sortDescKeys, predicate);
    return objects.empty() ? nullptr : objects.front();
}

bool TpvCoreDataUtils::objectInLocalStorage(const Context& moc, const std::string& entityName) {
    return objectInMOC(moc, entityName, std::nullopt);
}

bool TpvCoreDataUtils::deleteEntitiesFromMOC(const Context& moc, const std::string& entityName,
                                             const Predicate& predicate) {
    return deleteMatching(moc, entityName, predicate, DeleteReport::LogOnly);
}

bool TpvCoreDataUtils::deleteEntitiesFromMOCEntities(const Context& moc, const Objects& entities) {
    if (!moc) return false;
    for (const auto& object : entities) {
        if (object) moc->deleteObject(object);
    }
    ManagedObjectContext::Error error;
    if (!saveIfChanged(*moc, &error)) {
        TPV_LOG("Delete failed: %s", error.domain.c_str());
        return false;
    }
    return true;
}

bool TpvCoreDataUtils::doDelete(const Context& moc, const std::string& entityName,
                                const Predicate& predicate) {
    return deleteMatching(moc, entityName, predicate, DeleteReport::LogAndConsole);
}

bool TpvCoreDataUtils::deleteAllObjects(const Context& moc) {
    for (const char* entity : {"Report", "Upcoming", "ClassGroup", "Industry", "UserCountry"}) {
        if (!doDelete(moc, entity)) return false;
    }
    return true;
}

void TpvCoreDataUtils::unLoadObject(const Context& moc, const Predicate& predicate,
                                    const std::string& entityName) {
    std::optional<Objects> objects = execute(moc, makeRequest(entityName, predicate));
    if (!objects) return;
    for (const auto& object : *objects) moc->deleteObject(object);
    if (!saveIfChanged(*moc, nullptr)) TPV_LOG("Clear class failed.");
}

bool TpvCoreDataUtils::saveMOCChange(const Context& moc) {
    if (!moc) return false;
    return saveIfChanged(*moc, nullptr);
}

TpvCoreDataUtils::Controller TpvCoreDataUtils::fetchObject(const Context& moc,
                                                           const Controller& existing,
                                                           const std::string& entityName,
                                                           const std::string& sectionNameKeyPath,
                                                           const SortDescriptors& sortDescriptors,
                                                           const Predicate& predicate) {
    if (existing) return existing;
    if (!moc) return nullptr;
    return std::make_shared<platform::FetchedResultsController>(
        moc, makeRequest(entityName, predicate, sortDescriptors), sectionNameKeyPath,
        cacheNameForEntity(entityName));
}

std::string TpvCoreDataUtils::cacheNameForEntity(const std::string& entityName) {
    return entityName + "Cache";
}

}  // namespace tpvlib
