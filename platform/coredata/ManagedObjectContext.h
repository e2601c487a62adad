#pragma once
// ManagedObjectContext: the scratch pad of object changes over a PersistentStore. Objects are
// inserted by entity name, changed, deleted, and then saved into the store in one step or
// rolled back. A save posts kDidSaveNotification (object: the context) on the default
// notification centre; another context over the same store takes the saved changes in with
// mergeChangesFromContextDidSaveNotification(). After a save or a merge the context posts
// kObjectsDidChangeNotification, which fetched-results controllers over it follow.
//
// A context and its objects belong to the thread that uses them; contexts over one store may
// live on different threads.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/coredata/EqualityIndex.h"
#include "platform/coredata/FetchRequest.h"
#include "platform/coredata/ManagedObject.h"

namespace platform {

class PersistentStore;
struct Notification;

class ManagedObjectContext : public std::enable_shared_from_this<ManagedObjectContext> {
  public:
    static constexpr const char* kDidSaveNotification = "NSManagedObjectContextDidSaveNotification";
    static constexpr const char* kObjectsDidChangeNotification =
        "NSManagedObjectContextObjectsDidChangeNotification";

    using Factory = std::function<std::shared_ptr<ManagedObject>()>;

    struct Error {
        std::string domain;
        int code = 0;
        std::string message;
    };

    struct Changes {
        std::vector<std::shared_ptr<ManagedObject>> inserted;
        std::vector<std::shared_ptr<ManagedObject>> updated;
        std::vector<std::shared_ptr<ManagedObject>> deleted;
    };

    // A context over the store, or over a new in-memory store when none is given.
    static std::shared_ptr<ManagedObjectContext> create(
        std::shared_ptr<PersistentStore> store = nullptr);
    ~ManagedObjectContext();

    // Entity classes by name, for the whole process.
    static void registerEntity(std::string name, Factory factory);
    template <class T>
    static void registerEntity(std::string name) {
        registerEntity(std::move(name), [] { return std::make_shared<T>(); });
    }
    static bool isEntityRegistered(std::string_view name);

    const std::shared_ptr<PersistentStore>& store() const { return store_; }

    // nullptr for an entity nobody registered.
    std::shared_ptr<ManagedObject> insert(std::string_view entityName);
    template <class T>
    std::shared_ptr<T> insert(std::string_view entityName) {
        return std::dynamic_pointer_cast<T>(insert(entityName));
    }
    // References to it in other objects are cleared at once (nullify).
    void deleteObject(const std::shared_ptr<ManagedObject>& object);
    // The context's object for the id, loaded from the store when needed; nullptr when gone.
    std::shared_ptr<ManagedObject> objectWithID(ManagedObjectID id);

    // nullopt and an error for an entity nobody registered.
    std::optional<std::vector<std::shared_ptr<ManagedObject>>> execute(const FetchRequest& request,
                                                                       Error* error = nullptr);
    std::optional<std::size_t> count(const FetchRequest& request, Error* error = nullptr);

    bool hasChanges() const;
    // Writes the pending changes into the store. On failure nothing is written, the changes
    // stay pending and error says why.
    bool save(Error* error = nullptr);
    // Forgets the pending changes: inserted objects are dropped, changed and deleted ones get
    // their saved state back.
    void rollback();

    // Test control: every save fails with this error until cleared.
    void setSaveFailure(std::optional<Error> failure);

    // Takes in what another context over the same store saved.
    void mergeChangesFromContextDidSaveNotification(const Notification& notification);
    // The objects of a did-save or objects-did-change notification, while it is delivered.
    static const Changes* changes(const Notification& notification);

  private:
    friend class ManagedObject;
    explicit ManagedObjectContext(std::shared_ptr<PersistentStore> store);

    std::shared_ptr<ManagedObject> materialize(ManagedObjectID id);
    void loadFromStore(ManagedObject& object);
    void publish(const char* name, Changes changes);

    // Keeping the equality index of the registered objects (their values in this context; the
    // store keeps one of the saved values).
    void registerObject(const std::shared_ptr<ManagedObject>& object);
    using Registered = std::unordered_map<ManagedObjectID, std::shared_ptr<ManagedObject>>;
    Registered::iterator unregister(Registered::iterator it);
    void willChangeValue(ManagedObject& object, std::string_view key, const Value& value);
    // The ids of the entity's objects a fetch for an equality on a plain attribute has to test,
    // in id order; nullopt when the index cannot answer it.
    std::optional<std::set<ManagedObjectID>> candidates(const FetchRequest& request);

    std::shared_ptr<PersistentStore> store_;
    Registered registered_;
    EqualityIndex index_;
    std::optional<Error> saveFailure_;
    Changes delivering_;
};

}  // namespace platform
