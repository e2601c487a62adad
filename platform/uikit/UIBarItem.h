#pragma once
// UIBarItem: what bar buttons and tab items share: title, image, enabled flag, tag. A bar
// (navigation bar, toolbar, tab bar) shows its items as views and rebuilds them whenever an
// item changes, through the change callback it installs.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UIImage.h"

namespace platform::ui {

class UIBarItem {
  public:
    virtual ~UIBarItem() = default;

    const std::string& title() const { return title_; }
    void setTitle(std::string title) {
        title_ = std::move(title);
        changed();
    }
    const UIImagePtr& image() const { return image_; }
    void setImage(UIImagePtr image) {
        image_ = std::move(image);
        changed();
    }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) {
        enabled_ = enabled;
        changed();
    }
    std::int64_t tag() const { return tag_; }
    void setTag(std::int64_t tag) { tag_ = tag; }
    EdgeInsets imageInsets() const { return imageInsets_; }
    void setImageInsets(EdgeInsets insets) { imageInsets_ = insets; }

    // Installed by the bar showing the item.
    void setChangeCallback(std::function<void()> callback) { onChange_ = std::move(callback); }

  protected:
    void changed() {
        if (onChange_) onChange_();
    }

  private:
    std::string title_;
    UIImagePtr image_;
    bool enabled_ = true;
    std::int64_t tag_ = 0;
    EdgeInsets imageInsets_;
    std::function<void()> onChange_;
};

}  // namespace platform::ui
