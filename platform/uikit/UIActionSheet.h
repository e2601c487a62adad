#pragma once
// UIActionSheet: a choice of actions sliding up from the bottom. Button indices follow the
// platform: the destructive button, when given, is index 0, then the other buttons in order,
// then the cancel button last. Shown in a view, from a tab bar or toolbar, or in a window; the
// view layer keeps it alive while shown. A press calls actionSheetClickedButtonAtIndex, then
// actionSheetWillDismissWithButtonIndex and actionSheetDidDismissWithButtonIndex.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

namespace platform::ui {

class UIActionSheet;
class UIBarButtonItem;

enum class UIActionSheetStyle {
    Automatic = -1,
    Default = 0,
    BlackTranslucent = 2,
    BlackOpaque = 1
};

class UIActionSheetDelegate {
  public:
    virtual ~UIActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(UIActionSheet&, int /*buttonIndex*/) {}
    virtual void actionSheetCancel(UIActionSheet&) {}
    virtual void willPresentActionSheet(UIActionSheet&) {}
    virtual void didPresentActionSheet(UIActionSheet&) {}
    virtual void actionSheetWillDismissWithButtonIndex(UIActionSheet&, int /*buttonIndex*/) {}
    virtual void actionSheetDidDismissWithButtonIndex(UIActionSheet&, int /*buttonIndex*/) {}
};

class UIActionSheet : public UIView {
  public:
    UIActionSheet(std::optional<std::string> title, std::weak_ptr<UIActionSheetDelegate> delegate,
                  std::optional<std::string> cancelButtonTitle,
                  std::optional<std::string> destructiveButtonTitle,
                  std::vector<std::string> otherButtonTitles = {});
    ~UIActionSheet() override;
    static std::shared_ptr<UIActionSheet> create(std::optional<std::string> title,
                                                 std::weak_ptr<UIActionSheetDelegate> delegate,
                                                 std::optional<std::string> cancelButtonTitle,
                                                 std::optional<std::string> destructiveButtonTitle,
                                                 std::vector<std::string> otherButtonTitles = {});

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> t) { title_ = std::move(t); }
    std::shared_ptr<UIActionSheetDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIActionSheetDelegate> d) { delegate_ = std::move(d); }
    UIActionSheetStyle actionSheetStyle() const { return style_; }
    void setActionSheetStyle(UIActionSheetStyle s) { style_ = s; }

    int addButtonWithTitle(std::string title);
    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int index) { cancelIndex_ = index; }
    int destructiveButtonIndex() const { return destructiveIndex_; }
    void setDestructiveButtonIndex(int index) { destructiveIndex_ = index; }
    int firstOtherButtonIndex() const;

    bool isVisible() const { return visible_; }
    void showInView(const std::shared_ptr<UIView>& view);
    void showFromTabBar(const std::shared_ptr<UIView>& tabBar);
    void showFromToolbar(const std::shared_ptr<UIView>& toolbar);
    void showFromBarButtonItem(const std::shared_ptr<UIBarButtonItem>& item, bool animated);
    void showFromRect(const Rect& rect, const std::shared_ptr<UIView>& view, bool animated);
    // Where it was shown (a view, bar or window), if it still exists.
    std::shared_ptr<UIView> shownInView() const { return shownIn_.lock(); }

    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);
    void pressButtonAtIndex(int buttonIndex);

    std::string displayedText() const override;

    static std::vector<std::shared_ptr<UIActionSheet>> visibleSheets();

  private:
    void present(const std::shared_ptr<UIView>& where);

    std::optional<std::string> title_;
    std::weak_ptr<UIActionSheetDelegate> delegate_;
    UIActionSheetStyle style_ = UIActionSheetStyle::Automatic;
    std::vector<std::string> buttons_;
    int cancelIndex_ = -1;
    int destructiveIndex_ = -1;
    bool visible_ = false;
    std::weak_ptr<UIView> shownIn_;
};

}  // namespace platform::ui
