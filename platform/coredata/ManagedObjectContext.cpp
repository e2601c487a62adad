#include "platform/coredata/ManagedObjectContext.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "platform/coredata/PersistentStore.h"
#include "platform/foundation/NotificationCenter.h"

namespace platform {

namespace {

struct EntityRegistry {
    std::mutex mutex;
    std::map<std::string, ManagedObjectContext::Factory, std::less<>> factories;
};

EntityRegistry& entities() {
    static EntityRegistry r;
    return r;
}

ManagedObjectContext::Factory factoryFor(std::string_view name) {
    EntityRegistry& r = entities();
    std::lock_guard lock(r.mutex);
    auto it = r.factories.find(name);
    return it == r.factories.end() ? nullptr : it->second;
}

void setError(ManagedObjectContext::Error* error, std::string domain, int code,
              std::string message) {
    if (error) *error = {std::move(domain), code, std::move(message)};
}

}  // namespace

ManagedObjectContext::ManagedObjectContext(std::shared_ptr<PersistentStore> store)
    : store_(std::move(store)) {}

ManagedObjectContext::~ManagedObjectContext() = default;

std::shared_ptr<ManagedObjectContext> ManagedObjectContext::create(
    std::shared_ptr<PersistentStore> store) {
    if (!store) store = PersistentStore::createInMemory();
    return std::shared_ptr<ManagedObjectContext>(new ManagedObjectContext(std::move(store)));
}

void ManagedObjectContext::registerEntity(std::string name, Factory factory) {
    EntityRegistry& r = entities();
    std::lock_guard lock(r.mutex);
    r.factories[std::move(name)] = std::move(factory);
}

bool ManagedObjectContext::isEntityRegistered(std::string_view name) {
    return factoryFor(name) != nullptr;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::insert(std::string_view entityName) {
    Factory factory = factoryFor(entityName);
    if (!factory) return nullptr;
    std::shared_ptr<ManagedObject> object = factory();
    if (!object) return nullptr;
    object->entityName_ = std::string(entityName);
    object->id_ = store_->nextID_.fetch_add(1);
    object->context_ = weak_from_this();
    object->inserted_ = true;
    registerObject(object);
    return object;
}

void ManagedObjectContext::deleteObject(const std::shared_ptr<ManagedObject>& object) {
    if (!object || object->context_.lock().get() != this || object->deleted_) return;
    object->deleted_ = true;
    object->updated_ = false;
    for (auto& [id, other] : registered_) {
        if (other != object && !other->deleted_ && other->forget(object->id_)) {
            other->markUpdated();
        }
    }
}

void ManagedObjectContext::loadFromStore(ManagedObject& object) {
    std::lock_guard lock(store_->mutex_);
    auto it = store_->records_.find(object.id_);
    if (it == store_->records_.end()) return;
    if (object.indexed_) {
        index_.remove(object.entityName_, object.id_, object.attributes_);
        index_.add(object.entityName_, object.id_, it->second.attributes);
    }
    object.attributes_ = it->second.attributes;
    object.toOne_ = it->second.toOne;
    object.toMany_ = it->second.toMany;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::materialize(ManagedObjectID id) {
    auto found = registered_.find(id);
    if (found != registered_.end()) return found->second;
    std::string entityName;
    {
        std::lock_guard lock(store_->mutex_);
        auto it = store_->records_.find(id);
        if (it == store_->records_.end()) return nullptr;
        entityName = it->second.entityName;
    }
    Factory factory = factoryFor(entityName);
    if (!factory) return nullptr;
    std::shared_ptr<ManagedObject> object = factory();
    object->entityName_ = entityName;
    object->id_ = id;
    object->context_ = weak_from_this();
    loadFromStore(*object);
    registerObject(object);
    return object;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::objectWithID(ManagedObjectID id) {
    auto object = materialize(id);
    if (!object || object->deleted_) return nullptr;
    return object;
}

std::optional<std::vector<std::shared_ptr<ManagedObject>>> ManagedObjectContext::execute(
    const FetchRequest& request, Error* error) {
    if (!isEntityRegistered(request.entityName)) {
        setError(error, "CoreData", 134000, "unknown entity " + request.entityName);
        return std::nullopt;
    }
    // Saved objects and this context's new ones, in id order (insertion order).
    std::set<ManagedObjectID> ids;
    if (auto indexed = candidates(request)) {
        ids = std::move(*indexed);
    } else {
        {
            std::lock_guard lock(store_->mutex_);
            for (const auto& [id, record] : store_->records_) {
                if (record.entityName == request.entityName) ids.insert(id);
            }
        }
        for (const auto& [id, object] : registered_) {
            if (object->inserted_ && object->entityName_ == request.entityName) ids.insert(id);
        }
    }
    std::vector<std::shared_ptr<ManagedObject>> matches;
    for (ManagedObjectID id : ids) {
        auto object = materialize(id);
        if (!object || object->deleted_) continue;
        if (request.predicate && request.predicate->test && !request.predicate->test(*object)) {
            continue;
        }
        matches.push_back(std::move(object));
    }
    if (!request.sortDescriptors.empty()) {
        std::stable_sort(matches.begin(), matches.end(), [&](const auto& a, const auto& b) {
            for (const auto& sort : request.sortDescriptors) {
                int c = FetchRequest::compare(a->valueForKeyPath(sort.keyPath),
                                              b->valueForKeyPath(sort.keyPath));
                if (c != 0) return sort.ascending ? c < 0 : c > 0;
            }
            return false;
        });
    }
    if (request.fetchOffset > 0) {
        matches.erase(matches.begin(), matches.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                             request.fetchOffset, matches.size())));
    }
    if (request.fetchLimit > 0 && matches.size() > request.fetchLimit) {
        matches.resize(request.fetchLimit);
    }
    return matches;
}

std::optional<std::size_t> ManagedObjectContext::count(const FetchRequest& request, Error* error) {
    auto objects = execute(request, error);
    if (!objects) return std::nullopt;
    return objects->size();
}

bool ManagedObjectContext::hasChanges() const {
    for (const auto& [id, object] : registered_) {
        if (object->hasChanges()) return true;
    }
    return false;
}

void ManagedObjectContext::setSaveFailure(std::optional<Error> failure) {
    saveFailure_ = std::move(failure);
}

bool ManagedObjectContext::save(Error* error) {
    if (saveFailure_) {
        if (error) *error = *saveFailure_;
        return false;
    }
    Changes changes;
    for (const auto& [id, object] : registered_) {
        if (object->deleted_) {
            if (!object->inserted_) changes.deleted.push_back(object);
        } else if (object->inserted_) {
            changes.inserted.push_back(object);
        } else if (object->updated_) {
            changes.updated.push_back(object);
        }
    }
    bool droppedInserts = false;
    for (const auto& [id, object] : registered_)
        droppedInserts |= object->deleted_ && object->inserted_;
    if (changes.inserted.empty() && changes.updated.empty() && changes.deleted.empty() &&
        !droppedInserts) {
        return true;
    }
    auto byId = [](const auto& a, const auto& b) { return a->id_ < b->id_; };
    std::sort(changes.inserted.begin(), changes.inserted.end(), byId);
    std::sort(changes.updated.begin(), changes.updated.end(), byId);
    std::sort(changes.deleted.begin(), changes.deleted.end(), byId);
    {
        std::lock_guard lock(store_->mutex_);
        for (const auto& object : changes.deleted) {
            auto record = store_->records_.find(object->id_);
            if (record == store_->records_.end()) continue;
            store_->index_.remove(record->second.entityName, record->first,
                                  record->second.attributes);
            store_->records_.erase(record);
        }
        // Saved objects this context never loaded may still point at the deleted ones.
        for (auto& [id, record] : store_->records_) {
            for (const auto& gone : changes.deleted) {
                std::erase_if(record.toOne, [&](const auto& e) { return e.second == gone->id_; });
                for (auto& [name, ids] : record.toMany) std::erase(ids, gone->id_);
            }
        }
        for (const auto* list : {&changes.inserted, &changes.updated}) {
            for (const auto& object : *list) {
                auto& record = store_->records_[object->id_];
                store_->index_.remove(record.entityName, object->id_, record.attributes);
                record = PersistentStore::Record{object->entityName_, object->attributes_,
                                                 object->toOne_, object->toMany_};
                store_->index_.add(object->entityName_, object->id_, object->attributes_);
            }
        }
    }
    for (auto it = registered_.begin(); it != registered_.end();) {
        ManagedObject& object = *it->second;
        if (object.deleted_) {
            it = unregister(it);
            continue;
        }
        object.inserted_ = false;
        object.updated_ = false;
        ++it;
    }
    publish(kDidSaveNotification, changes);
    publish(kObjectsDidChangeNotification, std::move(changes));
    return true;
}

void ManagedObjectContext::rollback() {
    for (auto it = registered_.begin(); it != registered_.end();) {
        ManagedObject& object = *it->second;
        if (object.inserted_) {
            object.deleted_ = true;  // never saved: gone for good
            it = unregister(it);
            continue;
        }
        if (object.updated_ || object.deleted_) {
            loadFromStore(object);
            object.updated_ = false;
            object.deleted_ = false;
        }
        ++it;
    }
}

void ManagedObjectContext::registerObject(const std::shared_ptr<ManagedObject>& object) {
    registered_[object->id_] = object;
    if (index_.coversEntity(object->entityName_)) {
        object->indexed_ = true;
        index_.add(object->entityName_, object->id_, object->attributes_);
    }
}

ManagedObjectContext::Registered::iterator ManagedObjectContext::unregister(
    Registered::iterator it) {
    ManagedObject& object = *it->second;
    if (object.indexed_) {
        index_.remove(object.entityName_, object.id_, object.attributes_);
        object.indexed_ = false;
    }
    return registered_.erase(it);
}

void ManagedObjectContext::willChangeValue(ManagedObject& object, std::string_view key,
                                           const Value& value) {
    if (!index_.covers(object.entityName_, key)) return;
    const Value* before = object.attributes_.find(key);
    index_.change(object.entityName_, object.id_, key, before ? *before : Value(), value);
}

std::optional<std::set<ManagedObjectID>> ManagedObjectContext::candidates(
    const FetchRequest& request) {
    if (!request.predicate || !request.predicate->equality) return std::nullopt;
    const FetchRequest::Predicate::Equality& equality = *request.predicate->equality;
    const std::string& attribute = equality.keyPath;
    if (attribute.find('.') != std::string::npos) return std::nullopt;  // through a relationship
    std::string key;
    switch (EqualityIndex::queryKey(equality.value, &key)) {
        case EqualityIndex::Query::Nothing:
            return std::set<ManagedObjectID>{};
        case EqualityIndex::Query::Unindexed:
            return std::nullopt;
        case EqualityIndex::Query::Key:
            break;
    }
    const std::string& entity = request.entityName;
    if (!index_.covers(entity, attribute)) {
        index_.cover(entity, attribute);
        for (const auto& [id, object] : registered_) {
            if (object->entityName_ != entity) continue;
            object->indexed_ = true;
            index_.add(entity, id, object->attributes_);
        }
    }
    std::set<ManagedObjectID> mine, ids;
    index_.collect(entity, attribute, key, mine);
    std::lock_guard lock(store_->mutex_);
    if (!store_->index_.covers(entity, attribute)) {
        store_->index_.cover(entity, attribute);
        for (const auto& [id, record] : store_->records_) {
            if (record.entityName == entity) store_->index_.add(entity, id, record.attributes);
        }
    }
    store_->index_.collect(entity, attribute, key, ids);
    // As in a full fetch: this context's new objects, and the others while still saved.
    for (ManagedObjectID id : mine) {
        auto it = registered_.find(id);
        if (it == registered_.end()) continue;
        if (it->second->inserted_ || store_->records_.count(id)) ids.insert(id);
    }
    return ids;
}

void ManagedObjectContext::publish(const char* name, Changes changes) {
    delivering_ = std::move(changes);
    NotificationCenter::defaultCenter().post(name, this);
    delivering_ = Changes{};
}

const ManagedObjectContext::Changes* ManagedObjectContext::changes(
    const Notification& notification) {
    if (notification.name != kDidSaveNotification &&
        notification.name != kObjectsDidChangeNotification) {
        return nullptr;
    }
    auto* context = static_cast<const ManagedObjectContext*>(notification.object);
    return context ? &context->delivering_ : nullptr;
}

void ManagedObjectContext::mergeChangesFromContextDidSaveNotification(
    const Notification& notification) {
    const Changes* saved = changes(notification);
    auto* sender = static_cast<const ManagedObjectContext*>(notification.object);
    if (!saved || sender == this || !sender || sender->store_ != store_) return;

    Changes merged;
    for (const auto& gone : saved->deleted) {
        auto it = registered_.find(gone->id_);
        if (it != registered_.end()) {
            it->second->deleted_ = true;
            merged.deleted.push_back(it->second);
            unregister(it);
        }
        for (auto& [id, object] : registered_) object->forget(gone->id_);
    }
    for (const auto& object : saved->inserted) {
        if (auto mine = materialize(object->id_)) merged.inserted.push_back(std::move(mine));
    }
    for (const auto& object : saved->updated) {
        auto it = registered_.find(object->id_);
        if (it == registered_.end()) continue;  // loaded fresh from the store when asked for
        // Unsaved changes here win over the other context's saved state.
        if (!it->second->hasChanges()) loadFromStore(*it->second);
        merged.updated.push_back(it->second);
    }
    publish(kObjectsDidChangeNotification, std::move(merged));
}

}  // namespace platform
