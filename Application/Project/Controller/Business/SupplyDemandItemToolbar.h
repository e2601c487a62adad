#pragma once
// SupplyDemandItemToolbar: the bar along the bottom of the post page with three buttons, each a
// third of the window wide: follow or stop following, share, and delete (the member's own post)
// or direct message (anyone else's). The follow button's title and image follow the state it
// is given. Main thread only; create with create().

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIView.h"

namespace datastore {
class Post;
}
namespace platform::ui {
class UIButton;
}

namespace application {

class SupplyDemandItemToolbar : public platform::ui::UIView {
  public:
    using Action = std::function<void(platform::ui::UIButton&)>;
    static constexpr std::int64_t kTitleTag = 1000;

    explicit SupplyDemandItemToolbar(const platform::ui::Rect& frame);
    // initWithFrame:item:selfSentItem:target:favAction:dmAction:shareAction:deleteAction:
    // (the actions stand for the target's selectors; they hold the target weakly)
    static std::shared_ptr<SupplyDemandItemToolbar> create(
        const platform::ui::Rect& frame, const std::shared_ptr<datastore::Post>& item,
        bool selfSentItem, std::weak_ptr<const void> target, Action favAction, Action dmAction,
        Action shareAction, Action deleteAction);

    void updateFavButtonWithStatus(bool favorited);
    std::shared_ptr<platform::ui::UIButton> createButtonWithTitle(const std::string& title,
                                                                  const std::string& imageName,
                                                                  double x, Action action);
    void arrangeButtons();
    void addShadow();

    std::shared_ptr<datastore::Post> item;
    bool selfSentItem = false;
    std::weak_ptr<const void> target;
    Action favAction, dmAction, shareAction, deleteAction;
    std::shared_ptr<platform::ui::UIButton> favButton, dmButton, shareButton, deleteButton;
};

}  // namespace application
