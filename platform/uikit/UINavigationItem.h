#pragma once
// UINavigationItem: what a screen shows in the navigation bar while it is on top: a title or
// a title view, a prompt, left and right bar button items and the back item that the next
// screen's back button is made from.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

class UIBarButtonItem;
class UIView;

class UINavigationItem {
  public:
    UINavigationItem() = default;
    explicit UINavigationItem(std::string title) : title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string t) {
        title_ = std::move(t);
        changed();
    }
    const std::shared_ptr<UIView>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<UIView> v) {
        titleView_ = std::move(v);
        changed();
    }
    const std::optional<std::string>& prompt() const { return prompt_; }
    void setPrompt(std::optional<std::string> p) {
        prompt_ = std::move(p);
        changed();
    }
    const std::shared_ptr<UIBarButtonItem>& backBarButtonItem() const { return backItem_; }
    void setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item) {
        backItem_ = std::move(item);
        changed();
    }
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides, bool /*animated*/ = false) {
        hidesBackButton_ = hides;
        changed();
    }

    std::shared_ptr<UIBarButtonItem> leftBarButtonItem() const {
        return left_.empty() ? nullptr : left_.front();
    }
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool /*animated*/ = false) {
        left_.clear();
        if (item) left_.push_back(std::move(item));
        changed();
    }
    std::shared_ptr<UIBarButtonItem> rightBarButtonItem() const {
        return right_.empty() ? nullptr : right_.front();
    }
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool /*animated*/ = false) {
        right_.clear();
        if (item) right_.push_back(std::move(item));
        changed();
    }
    const std::vector<std::shared_ptr<UIBarButtonItem>>& leftBarButtonItems() const {
        return left_;
    }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items) {
        left_ = std::move(items);
        changed();
    }
    const std::vector<std::shared_ptr<UIBarButtonItem>>& rightBarButtonItems() const {
        return right_;
    }
    void setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items) {
        right_ = std::move(items);
        changed();
    }

    // Installed by the navigation bar showing the item.
    void setChangeCallback(std::function<void()> callback) { onChange_ = std::move(callback); }

  private:
    void changed() {
        if (onChange_) onChange_();
    }

    std::string title_;
    std::shared_ptr<UIView> titleView_;
    std::optional<std::string> prompt_;
    std::shared_ptr<UIBarButtonItem> backItem_;
    bool hidesBackButton_ = false;
    std::vector<std::shared_ptr<UIBarButtonItem>> left_;
    std::vector<std::shared_ptr<UIBarButtonItem>> right_;
    std::function<void()> onChange_;
};

}  // namespace platform::ui
