#pragma once
// ItemTagButton: a tappable tag of a tag strip; it holds its Tag and shows the tag's name.

#include <memory>

#include "platform/uikit/UIButton.h"

namespace datastore {
class Tag;
}

namespace application {

class ItemTagButton : public platform::ui::UIButton {
  public:
    ItemTagButton();
    static std::shared_ptr<ItemTagButton> buttonWithType(platform::ui::UIButtonType type);

    // Keeps the tag and shows its name as the normal title; a null tag is ignored.
    void setBizTag(const std::shared_ptr<datastore::Tag>& tag);
    const std::shared_ptr<datastore::Tag>& bizTag() const { return bizTag_; }

  private:
    std::shared_ptr<datastore::Tag> bizTag_;
};

}  // namespace application
