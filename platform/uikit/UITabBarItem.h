#pragma once
// UITabBarItem: a tab: title, image, selected image and badge text.

#include <optional>
#include <string>

#include "platform/uikit/UIBarItem.h"

namespace platform::ui {

enum class UITabBarSystemItem {
    More = 0,
    Favorites,
    Featured,
    TopRated,
    Recents,
    Contacts,
    History,
    Bookmarks,
    Search,
    Downloads,
    MostRecent,
    MostViewed
};

class UITabBarItem : public UIBarItem {
  public:
    UITabBarItem() = default;
    UITabBarItem(std::string title, UIImagePtr image, std::int64_t tag) {
        setTitle(std::move(title));
        setImage(std::move(image));
        setTag(tag);
    }
    const UIImagePtr& selectedImage() const { return selectedImage_; }
    void setSelectedImage(UIImagePtr image) {
        selectedImage_ = std::move(image);
        changed();
    }
    // Finished images (shown as they are, without tinting).
    void setFinishedSelectedImage(UIImagePtr selected, UIImagePtr unselected) {
        finishedSelected_ = selected;
        finishedUnselected_ = unselected;
        selectedImage_ = std::move(selected);
        setImage(std::move(unselected));
    }
    // Whether `picture` is one of the finished images (a face that tints tab pictures shows
    // these as they are).
    bool isFinishedImage(const graphics::Image* picture) const {
        return picture &&
               (picture == finishedSelected_.get() || picture == finishedUnselected_.get());
    }
    const std::optional<std::string>& badgeValue() const { return badge_; }
    void setBadgeValue(std::optional<std::string> badge) {
        badge_ = std::move(badge);
        changed();
    }

  private:
    UIImagePtr selectedImage_;
    UIImagePtr finishedSelected_, finishedUnselected_;
    std::optional<std::string> badge_;
};

}  // namespace platform::ui
