#pragma once
// ListDataManager: the process's one holder of the information items and of the last search's
// results, made on first use. Nothing fills it yet; the screens read the store.

#include <memory>
#include <vector>

namespace datastore {
class InformationList;
}

namespace application {

class ListDataManager {
  public:
    // The one instance (thread-safe on first use).
    static ListDataManager& defaultManager() {
        static ListDataManager manager;
        return manager;
    }

    std::vector<std::shared_ptr<datastore::InformationList>> informationLists;
    std::vector<std::shared_ptr<datastore::InformationList>> informationResultLists;

    ListDataManager(const ListDataManager&) = delete;
    ListDataManager& operator=(const ListDataManager&) = delete;

  private:
    ListDataManager() = default;
};

}  // namespace application
