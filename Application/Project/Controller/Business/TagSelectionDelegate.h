#pragma once
// TagSelectionDelegate: what a tag strip tells its owner when the member taps one of its tags.

#include <memory>

namespace datastore {
class Tag;
}

namespace application {

class TagSelectionDelegate {
  public:
    virtual ~TagSelectionDelegate() = default;
    virtual void selectTagWithName(const std::shared_ptr<datastore::Tag>& tag) = 0;
};

}  // namespace application
