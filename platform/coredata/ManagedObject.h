#pragma once
// ManagedObject: one object of the in-memory object graph (the platform's Core Data). Entity
// classes derive from it and give typed accessors over value()/setValue() and the relationship
// calls; the context creates them by entity name through the factory registered for that name.
//
// Attributes are Values (numbers, texts, dates, bytes) read and written by name, so sort
// descriptors and section key paths can name them. Relationships hold other objects of the same
// context: to-one, and to-many as an ordered set that keeps insertion order. Changing an
// object marks it updated in its context until the next save or rollback.
//
// Objects belong to one context and one thread (the context's).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {

class ManagedObjectContext;

using ManagedObjectID = std::uint64_t;

class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
  public:
    ManagedObject() = default;
    virtual ~ManagedObject() = default;
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    const std::string& entityName() const { return entityName_; }
    ManagedObjectID objectID() const { return id_; }
    std::shared_ptr<ManagedObjectContext> context() const { return context_.lock(); }

    // Attributes; an unset attribute reads as absent.
    Value value(std::string_view key) const;
    void setValue(std::string_view key, Value value);
    // Dotted paths follow to-one relationships: "event.eventId". Absent when a step is missing.
    Value valueForKeyPath(std::string_view keyPath) const;
    const Dictionary& attributes() const { return attributes_; }

    std::shared_ptr<ManagedObject> toOne(std::string_view relationship) const;
    void setToOne(std::string_view relationship, const std::shared_ptr<ManagedObject>& object);
    // In the order the objects were added.
    std::vector<std::shared_ptr<ManagedObject>> toMany(std::string_view relationship) const;
    // Adding an object already in the set changes nothing (it keeps its place).
    void addToMany(std::string_view relationship, const std::shared_ptr<ManagedObject>& object);
    void removeFromMany(std::string_view relationship,
                        const std::shared_ptr<ManagedObject>& object);

    bool isInserted() const { return inserted_; }
    bool isUpdated() const { return updated_; }
    bool isDeleted() const { return deleted_; }
    bool hasChanges() const { return inserted_ || updated_ || deleted_; }

  private:
    friend class ManagedObjectContext;
    void markUpdated();
    // Removes every reference to the object from this one's relationships.
    bool forget(ManagedObjectID id);

    std::string entityName_;
    ManagedObjectID id_ = 0;
    std::weak_ptr<ManagedObjectContext> context_;
    Dictionary attributes_;
    std::map<std::string, ManagedObjectID, std::less<>> toOne_;
    std::map<std::string, std::vector<ManagedObjectID>, std::less<>> toMany_;
    bool inserted_ = false;
    bool updated_ = false;
    bool deleted_ = false;
    // Some attribute of the entity is in the context's equality index: changes are reported.
    bool indexed_ = false;
};

}  // namespace platform
