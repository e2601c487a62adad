#pragma once
// PhotoFetcherView: the strip under the post composer's panel with one square photo button. It
// shows the add-photo picture and title, dimmed, until a photo is chosen, then the photo at full
// strength with a drop shadow. A tap runs the owner's action (the owner decides between picking
// and clearing). The button's vignette is two gradient layers (top to bottom, left to right)
// of black from 0.2 alpha at the edges to clear in the middle. Main thread only; create with
// create().

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

namespace platform::ui {
class UIButton;
}

namespace application {

// A layer painted with a linear gradient between two unit points of its bounds.
class VignetteLayer : public platform::ui::CALayer {
  public:
    std::vector<platform::ui::UIColor> colors;
    platform::ui::Point startPoint{0.5, 0.0};
    platform::ui::Point endPoint{0.5, 1.0};
};

class PhotoFetcherView : public platform::ui::UIView {
  public:
    static constexpr double kButtonSide = 120;

    explicit PhotoFetcherView(const platform::ui::Rect& frame);
    ~PhotoFetcherView() override;
    // initWithFrame:target:photoManagementAction:userInteractionEnabled: (the target is not
    // owned).
    static std::shared_ptr<PhotoFetcherView> create(const platform::ui::Rect& frame,
                                                    std::weak_ptr<const void> target,
                                                    std::function<void()> photoManagementAction,
                                                    bool userInteractionEnabled);

    // A photo, or null for the add-photo look.
    void applySelectedPhoto(const platform::ui::UIImagePtr& photo);
    void addOrRemovePhoto();
    // The add-photo picture's insets (the text language moves it by a point).
    static platform::ui::EdgeInsets imageEdgeInsets();
    void initShadowPath(const platform::ui::Rect& rect);

    std::shared_ptr<platform::ui::UIButton> photoButton;
    std::weak_ptr<const void> target;
    std::function<void()> photoManagementAction;
    std::optional<platform::ui::Rect> shadowPath;
    std::shared_ptr<VignetteLayer> verticalVignette;
    std::shared_ptr<VignetteLayer> horizontalVignette;

  private:
    void build(bool userInteractionEnabled);
    void showAddPhoto();
};

}  // namespace application
