#pragma once
// TagListView: a one-line strip of a post's tags under a dashed divider with a tag icon. It
// shows the tags either as tappable ItemTagButtons built from tag ids looked up in the object
// context (drawTagIds: never more than fit in its width less 30), or as plain labels built once
// from Tag objects (drawViews: no width limit; the strip scrolls). When the tags are wider than
// the strip, a fade mask is made once and kept at the visible edges while the tags scroll.
// A repeated drawTagIds: replaces the buttons of the earlier call. Main thread only; create
// with create().

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIView.h"

namespace datastore {
class Tag;
}
namespace platform {
class ManagedObjectContext;
}
namespace platform::ui {
class UIImageView;
}
namespace tpvlib {
class TpvLabel;
}

namespace application {

class ItemTagButton;
class TagSelectionDelegate;

// The fade mask: a horizontal gradient whose colours' opacity is what masks the content.
class TagFadeMaskLayer : public platform::ui::CALayer {
  public:
    std::vector<platform::ui::UIColor> colors;
    std::vector<double> locations;
    platform::ui::Point startPoint;
    platform::ui::Point endPoint;
};

class TagListView : public platform::ui::UIView, public platform::ui::UIScrollViewDelegate {
  public:
    static constexpr double kTagFontSize = 10;
    static constexpr double kLabelFontSize = 11;
    static constexpr double kGap = 10;

    explicit TagListView(const platform::ui::Rect& frame);
    ~TagListView() override;
    // initWithFrame:
    static std::shared_ptr<TagListView> create(const platform::ui::Rect& frame);
    // initWithFrame:selectionDelegate:MOC: (neither is owned)
    static std::shared_ptr<TagListView> create(
        const platform::ui::Rect& frame, std::weak_ptr<TagSelectionDelegate> selectionDelegate,
        std::weak_ptr<platform::ManagedObjectContext> moc);

    // Tag ids separated by ",".
    void drawTagIds(const std::string& tagIds);
    void drawViews(const std::vector<std::shared_ptr<datastore::Tag>>& tags);
    void selectTag(ItemTagButton& button);
    void scrollViewDidScroll(platform::ui::UIScrollView& scrollView) override;
    void drawRect(const platform::ui::Rect& rect) override;

    void arrangeContainerView();
    platform::ui::Size sizeOfClickableTagContent(const std::string& tagIds);
    platform::ui::Size sizeOfUnclickableTagContent(
        const std::vector<std::shared_ptr<datastore::Tag>>& tags);
    void addMaskLayerIfNeeded();

    const std::vector<std::shared_ptr<ItemTagButton>>& tagButtons() const { return buttons_; }

    std::weak_ptr<TagSelectionDelegate> selectionDelegate;
    std::weak_ptr<platform::ManagedObjectContext> MOC;
    std::shared_ptr<platform::ui::UIImageView> icon;
    std::shared_ptr<platform::ui::UIScrollView> tagsContainerView;
    std::map<std::int64_t, std::shared_ptr<tpvlib::TpvLabel>> tagAndLabelDic;
    std::shared_ptr<TagFadeMaskLayer> maskLayer;

  private:
    void addTagIcon();
    void addScrollView();
    std::vector<std::shared_ptr<ItemTagButton>> buttons_;
};

}  // namespace application
