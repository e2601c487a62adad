#pragma once
// PelmarBusinessDetaiImagesCache: the pictures of business projects in businessDetailImages,
// keyed by (image, project). As for the detail trees, a project's "latest" time is the
// smallest reply time stored for it, so a picture kept from an old delivery makes the screen
// ask again from that delivery on. Main thread only; failures leave the table as it was.

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class ManagedObjectContext;
class Value;
}  // namespace platform

namespace datastore {

class BusinessImageList;

class PelmarBusinessDetaiImagesCache {
  public:
    using Context = std::shared_ptr<platform::ManagedObjectContext>;

    // One row per picture with the reply's timestamp; the context is not used.
    void upinsertBusinessDetailImages(const std::vector<std::shared_ptr<BusinessImageList>>& images,
                                      const platform::Value& timestamp, const Context& moc);
    // The smallest reply time stored for the project, 0 when it has none.
    double getLatestBusinessDetailImageTime(std::int32_t projectId);
    // Looks nothing up: the project screens read their pictures through the offline loader.
    std::vector<std::shared_ptr<BusinessImageList>> getAllImagesInfoByProjectId(
        std::int32_t projectId);
};

}  // namespace datastore
