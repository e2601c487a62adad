#pragma once
// PersistentStore: where saved objects live, shared by the contexts made over it. This system
// keeps it in memory only: the original deleted its store file at every start, so nothing
// saved is meant to outlive the run.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/coredata/EqualityIndex.h"
#include "platform/coredata/ManagedObject.h"

namespace platform {

class PersistentStore {
  public:
    static std::shared_ptr<PersistentStore> createInMemory() {
        return std::shared_ptr<PersistentStore>(new PersistentStore());
    }
    std::size_t objectCount() const {
        std::lock_guard lock(mutex_);
        return records_.size();
    }

  private:
    friend class ManagedObjectContext;
    PersistentStore() = default;

    struct Record {
        std::string entityName;
        Dictionary attributes;
        std::map<std::string, ManagedObjectID, std::less<>> toOne;
        std::map<std::string, std::vector<ManagedObjectID>, std::less<>> toMany;
    };

    mutable std::mutex mutex_;
    std::map<ManagedObjectID, Record> records_;
    EqualityIndex index_;  // of the records' attributes
    std::atomic<ManagedObjectID> nextID_{1};
};

}  // namespace platform
