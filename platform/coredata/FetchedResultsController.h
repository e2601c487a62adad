#pragma once
// FetchedResultsController: the results of a fetch request cut into sections for a table: a
// section per run of equal values of the section key path (which should be the first sort
// key), or one section when there is none. After its context saves or merges changes it fetches
// again and tells its delegate what moved.
//
// The cache name names the section layout remembered between fetches; list screens delete
// caches (one by name, or all) before they fetch again.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/coredata/FetchRequest.h"
#include "platform/coredata/FetchedResultsControllerDelegate.h"
#include "platform/coredata/ManagedObjectContext.h"

namespace platform {

class FetchedResultsController {
  public:
    struct Section {
        std::string name;
        std::vector<std::shared_ptr<ManagedObject>> objects;
        std::size_t numberOfObjects() const { return objects.size(); }
    };

    FetchedResultsController(std::shared_ptr<ManagedObjectContext> context, FetchRequest request,
                             std::string sectionNameKeyPath = {}, std::string cacheName = {});
    ~FetchedResultsController();
    FetchedResultsController(const FetchedResultsController&) = delete;
    FetchedResultsController& operator=(const FetchedResultsController&) = delete;

    // Deletes the named cache, or every cache when name is nullopt.
    static void deleteCache(const std::optional<std::string>& name);
    // The section names a cache remembers; nullopt when there is no such cache.
    static std::optional<std::vector<std::string>> cachedSectionNames(const std::string& name);

    bool performFetch(ManagedObjectContext::Error* error = nullptr);

    const FetchRequest& fetchRequest() const { return request_; }
    const std::string& sectionNameKeyPath() const { return sectionNameKeyPath_; }
    const std::string& cacheName() const { return cacheName_; }
    const std::vector<Section>& sections() const { return sections_; }
    std::vector<std::shared_ptr<ManagedObject>> fetchedObjects() const;
    // nullptr outside the results.
    std::shared_ptr<ManagedObject> objectAtIndexPath(IndexPath path) const;
    std::optional<IndexPath> indexPathForObject(const ManagedObject& object) const;

    // Not owned: the delegate must outlive the controller or be cleared.
    void setDelegate(FetchedResultsControllerDelegate* delegate) { delegate_ = delegate; }

  private:
    void contextChanged(const ManagedObjectContext::Changes& changes);
    std::vector<Section> group(const std::vector<std::shared_ptr<ManagedObject>>& objects) const;

    std::shared_ptr<ManagedObjectContext> context_;
    FetchRequest request_;
    std::string sectionNameKeyPath_;
    std::string cacheName_;
    std::vector<Section> sections_;
    bool fetched_ = false;
    FetchedResultsControllerDelegate* delegate_ = nullptr;
};

}  // namespace platform
