#pragma once
// TabBarView: the home container's bottom bar of three items: chat (tag 0), office (1) and me
// (2). A tap on an item tells the delegate (selectCommunicate, selectOA, selectMe) and then, after
// a 0.2 s animation of the optional selection strip, shows the tapped item's highlighted picture
// and the others' normal ones, emptying every badge. The delegate is not owned.
// Main thread only.

#include <memory>
#include <vector>

#include "platform/uikit/UIView.h"

namespace platform {
class Value;
}

namespace application {

class TabBarItem;
class TabDelegate;

class TabBarView : public platform::ui::UIView {
  public:
    static constexpr double kItemWidth = 106.6;
    static constexpr double kHeight = 48;
    static constexpr double kHighlightDuration = 0.2;
    static constexpr int kTabCount = 3;

    static std::shared_ptr<TabBarView> create(const platform::ui::Rect& frame,
                                              std::weak_ptr<TabDelegate> delegate);
    explicit TabBarView(const platform::ui::Rect& frame);
    ~TabBarView() override;

    void selectTag(const platform::Value& tag);
    void doSwitchAction(int index);
    void switchTabHighlightStatus(int index);
    bool tagSelected(int tag, const TabBarItem& item) const;
    void setTabItem(TabBarItem& item, int index, bool forInit);
    void initTabs();
    void refreshItems();
    void refreshBadges();
    void addShadow();
    void initSelectedIndicator();

    std::shared_ptr<TabDelegate> delegate() const { return delegate_.lock(); }
    double tableWidth() const { return tableWidth_; }
    const std::vector<std::shared_ptr<TabBarItem>>& tabItemList() const { return tabItemList_; }
    const std::shared_ptr<platform::ui::UIView>& selectedIndicator() const {
        return selectedIndicator_;
    }

    // Title keys and pictures of the three tabs.
    static const char* titleKey(int tag);
    static const char* normalImage(int tag);
    static const char* highlightImage(int tag);

  private:
    std::weak_ptr<TabDelegate> delegate_;
    double tableWidth_ = kItemWidth;
    std::vector<std::shared_ptr<TabBarItem>> tabItemList_;
    std::shared_ptr<platform::ui::UIView> selectedIndicator_;
};

}  // namespace application
