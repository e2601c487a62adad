#pragma once
// UIBarButtonItem: a button in a navigation bar or toolbar: a title, an image, a system item
// (done, cancel, flexible space, ...) or any custom view. Tapping the view the bar makes
// for it (or the custom view, when that is a control the screen wired itself) runs the
// item's action with the item as sender, unless the target has gone away.

#include <functional>
#include <memory>

#include "platform/uikit/UIBarItem.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/detail/Target.h"

namespace platform::ui {

class UIView;

enum class UIBarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };
enum class UIBarButtonSystemItem {
    Done = 0,
    Cancel,
    Edit,
    Save,
    Add,
    FlexibleSpace,
    FixedSpace,
    Compose,
    Reply,
    Action,
    Organize,
    Bookmarks,
    Search,
    Refresh,
    Stop,
    Camera,
    Trash,
    Play,
    Pause,
    Rewind,
    FastForward,
    Undo,
    Redo,
    PageCurl,
};

class UIBarButtonItem : public UIBarItem, public std::enable_shared_from_this<UIBarButtonItem> {
  public:
    using Action = std::function<void(UIBarButtonItem& sender)>;

    UIBarButtonItem() = default;
    static std::shared_ptr<UIBarButtonItem> withTitle(std::string title, UIBarButtonItemStyle style,
                                                      std::weak_ptr<const void> target,
                                                      Action action);
    static std::shared_ptr<UIBarButtonItem> withImage(UIImagePtr image, UIBarButtonItemStyle style,
                                                      std::weak_ptr<const void> target,
                                                      Action action);
    static std::shared_ptr<UIBarButtonItem> withSystemItem(UIBarButtonSystemItem item,
                                                           std::weak_ptr<const void> target,
                                                           Action action);
    static std::shared_ptr<UIBarButtonItem> withCustomView(std::shared_ptr<UIView> view);

    UIBarButtonItemStyle style() const { return style_; }
    void setStyle(UIBarButtonItemStyle s) {
        style_ = s;
        changed();
    }
    std::optional<UIBarButtonSystemItem> systemItem() const { return systemItem_; }
    bool isSpace() const {
        return systemItem_ == UIBarButtonSystemItem::FlexibleSpace ||
               systemItem_ == UIBarButtonSystemItem::FixedSpace;
    }
    double width() const { return width_; }
    void setWidth(double w) {
        width_ = w;
        changed();
    }
    const std::shared_ptr<UIView>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<UIView> view) {
        customView_ = std::move(view);
        changed();
    }
    void setTarget(std::weak_ptr<const void> target, Action action) {
        hasTarget_ = !detail::isNullTarget(target);
        target_ = std::move(target);
        action_ = std::move(action);
    }
    void setAction(Action action) {
        hasTarget_ = false;
        action_ = std::move(action);
    }
    bool hasAction() const { return static_cast<bool>(action_); }
    const std::optional<UIColor>& tintColor() const { return tint_; }
    void setTintColor(std::optional<UIColor> c) { tint_ = std::move(c); }

    // Runs the action as a tap would: nothing when disabled, when there is no action, or
    // when the target is gone.
    void performAction();
    // The title the bar shows: the title, or the system item's word.
    std::string displayTitle() const;

  private:
    UIBarButtonItemStyle style_ = UIBarButtonItemStyle::Plain;
    std::optional<UIBarButtonSystemItem> systemItem_;
    double width_ = 0;
    std::shared_ptr<UIView> customView_;
    std::weak_ptr<const void> target_;
    bool hasTarget_ = false;
    Action action_;
    std::optional<UIColor> tint_;
};

}  // namespace platform::ui
