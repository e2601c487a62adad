#pragma once
// FetchedResultsControllerDelegate: told how a controller's results changed after its context
// saved or merged changes. Every method is optional; index paths are (section, row), "before"
// paths refer to the old results and "after" paths to the new ones.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class FetchedResultsController;
class ManagedObject;

struct IndexPath {
    std::size_t section = 0;
    std::size_t row = 0;
    friend bool operator==(const IndexPath&, const IndexPath&) = default;
};

class FetchedResultsControllerDelegate {
  public:
    enum class ChangeType { Insert = 1, Delete = 2, Move = 3, Update = 4 };

    virtual ~FetchedResultsControllerDelegate() = default;
    virtual void controllerWillChangeContent(FetchedResultsController&) {}
    virtual void controllerDidChangeSection(FetchedResultsController&, const std::string& /*name*/,
                                            std::size_t /*sectionIndex*/, ChangeType) {}
    virtual void controllerDidChangeObject(FetchedResultsController&,
                                           const std::shared_ptr<ManagedObject>& /*object*/,
                                           std::optional<IndexPath> /*before*/, ChangeType,
                                           std::optional<IndexPath> /*after*/) {}
    virtual void controllerDidChangeContent(FetchedResultsController&) {}
};

}  // namespace platform
