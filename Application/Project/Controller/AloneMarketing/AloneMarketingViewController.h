#pragma once
// AloneMarketingViewController: the marketing library. One tab per top category of the
// library's category tree, each holding that category's page: a section list when its first
// child has children, a case list when it has children that have none, its summary page when
// it has none. The tree the offline store holds shows at once; the request asks for the tree
// newer than the newest stored (InformationService/Category, category type 2, content type
// 15), stores the reply's tree, merges its top categories into the tabs (a category with a
// known id takes the old one's place, a new one is added, a missing one stays), sorts them by
// their order key as text and rebuilds the tabs, showing the first. A reply whose status is not
// 200, or whose root has no children, leaves the tabs as they were; a failed request shows the
// error banner. Main thread only; create with make_shared.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Application/Block/FrameworkElements/Widgets/PmCustomTabBar.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace datastore {
class ChildSubCategory;
}
namespace platform {
class Timer;
}

namespace application {

class AloneMarketingViewController : public tpvlib::TpvRootViewController,
                                     public PmCustomTabBarDelegate {
  public:
    static constexpr std::int64_t kPageTag = 98456345;
    static constexpr double kTabHeight = 44;

    struct TabItem {
        std::string imageNormal;
        std::string imageSelected;
        std::string name;
        std::shared_ptr<platform::ui::UIViewController> viewController;
    };

    // initWithMOC:
    explicit AloneMarketingViewController(Context moc);

    void viewDidLoad() override;
    void loadCategory();
    void initTabInfo();
    void initTabBar();
    // The first top category titled so, or null.
    std::shared_ptr<datastore::ChildSubCategory> rootCategrayOfString(const std::string& text);
    void addGlowTimerFireMethod(platform::Timer& timer, int index);

    // PmCustomTabBarDelegate
    platform::ui::Size imageSize(PmCustomTabBar&, unsigned) override { return {0, 0}; }
    std::string nameFor(PmCustomTabBar&, unsigned index) override;
    platform::ui::UIImagePtr imageFor(PmCustomTabBar&, unsigned) override { return nullptr; }
    platform::ui::UIImagePtr imageForSelected(PmCustomTabBar&, unsigned index) override;
    platform::ui::UIImagePtr backgroundImage(const platform::ui::Rect& rect) override;
    platform::ui::UIImagePtr selectedItemBackgroundImage() override;
    platform::ui::UIImagePtr glowImage() override;
    platform::ui::UIImagePtr selectedItemImage(int index) override;
    platform::ui::UIImagePtr tabBarArrowImage() override { return nullptr; }
    platform::ui::Size buttonSize() override { return tabItemSize; }
    int infoCount(int) override { return 0; }
    void touchDownAtItemAtIndex(unsigned index) override;

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    std::vector<std::shared_ptr<datastore::ChildSubCategory>> categorys;
    std::vector<TabItem> tabBarItems;
    std::shared_ptr<PmCustomTabBar> tabBar;
    platform::ui::Size tabItemSize;

  private:
    void sizeTabs();
    void mergeCategories(const std::vector<std::shared_ptr<datastore::ChildSubCategory>>& fresh);
};

}  // namespace application
