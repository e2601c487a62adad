#pragma once
// CALayer: the layer behind every view (corner radius, border, shadow, contents) and the
// place where layer animations run. A view's layer reads and writes the view's own geometry,
// opacity, hidden flag and clipping, so either side can be used. Standalone layers (masks,
// gradient layers, sublayers) keep their own frame.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UIImage.h"

namespace platform::ui {

class CAAnimation;
class UIView;
namespace detail {
struct LayerPresentation;
}

// The phone's gradient layer as a layer property: a linear gradient painted over the layer's
// background colour, inside its (rounded) bounds. The colours sit at `locations` (0 to 1, in
// order; evenly spread when empty), along the line from `startPoint` to `endPoint`, given in the
// unit square of the bounds; before the first stop and after the last the end colours go on.
struct CAGradient {
    std::vector<UIColor> colors;
    std::vector<double> locations;
    Point startPoint{0.5, 0};
    Point endPoint{0.5, 1};
};

class CALayer {
  public:
    CALayer();
    ~CALayer();
    CALayer(const CALayer&) = delete;
    CALayer& operator=(const CALayer&) = delete;
    static std::shared_ptr<CALayer> create() { return std::make_shared<CALayer>(); }

    // The view this layer backs, or null for a standalone layer.
    UIView* delegateView() const { return view_; }

    Rect frame() const;
    void setFrame(const Rect& frame);
    Rect bounds() const;
    void setBounds(const Rect& bounds);
    Point position() const;
    void setPosition(const Point& position);
    Point anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(const Point& p) { anchorPoint_ = p; }
    double zPosition() const { return zPosition_; }
    void setZPosition(double z) { zPosition_ = z; }
    double opacity() const;
    void setOpacity(double opacity);
    bool isHidden() const;
    void setHidden(bool hidden);
    bool masksToBounds() const;
    void setMasksToBounds(bool masks);
    AffineTransform affineTransform() const;
    void setAffineTransform(const AffineTransform& t);
    // The perspective entry of a 3-D transform, kept for screens that set it.
    double transformM34() const { return m34_; }
    void setTransformM34(double m34) { m34_ = m34; }

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r) { cornerRadius_ = r; }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w) { borderWidth_ = w; }
    const std::optional<UIColor>& borderColor() const { return borderColor_; }
    void setBorderColor(std::optional<UIColor> c) { borderColor_ = std::move(c); }
    const std::optional<UIColor>& backgroundColor() const;
    void setBackgroundColor(std::optional<UIColor> c);
    const std::optional<UIColor>& shadowColor() const { return shadowColor_; }
    void setShadowColor(std::optional<UIColor> c) { shadowColor_ = std::move(c); }
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double o) { shadowOpacity_ = o; }
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size s) { shadowOffset_ = s; }
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double r) { shadowRadius_ = r; }
    // The outline of the shadow, when a screen gives one: a rectangle whose corners are
    // rounded by `cornerRadius`, or by the layer's corner radius when none is given.
    const std::optional<Rect>& shadowPath() const { return shadowPath_; }
    void setShadowPath(std::optional<Rect> p, std::optional<double> cornerRadius = std::nullopt) {
        shadowPath_ = std::move(p);
        shadowPathCornerRadius_ = cornerRadius;
    }
    double shadowPathCornerRadius() const { return shadowPathCornerRadius_.value_or(cornerRadius_); }
    // The gradient painted over the background (see CAGradient); none by default.
    const std::optional<CAGradient>& gradient() const { return gradient_; }
    void setGradient(std::optional<CAGradient> g) { gradient_ = std::move(g); }
    bool shouldRasterize() const { return shouldRasterize_; }
    void setShouldRasterize(bool r) { shouldRasterize_ = r; }
    const UIImagePtr& contents() const { return contents_; }
    void setContents(UIImagePtr image) { contents_ = std::move(image); }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    // Layers that are not views' layers (gradients, masks) hang here.
    const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return sublayers_; }
    void addSublayer(const std::shared_ptr<CALayer>& layer);
    void insertSublayer(const std::shared_ptr<CALayer>& layer, std::size_t index);
    void removeFromSuperlayer();
    CALayer* superlayer() const { return superlayer_; }
    const std::shared_ptr<CALayer>& mask() const { return mask_; }
    void setMask(std::shared_ptr<CALayer> mask) { mask_ = std::move(mask); }

    // Layer animations (see CAAnimation.h). Adding under a key that is in use stops the old
    // animation (finished = false). A null key is the empty key, which never replaces.
    void addAnimation(const std::shared_ptr<CAAnimation>& animation, const std::string& key);
    std::shared_ptr<CAAnimation> animationForKey(const std::string& key) const;
    void removeAnimationForKey(const std::string& key);
    // Also ends the view animations (UIView animate...) that move this layer's view,
    // with finished = false.
    void removeAllAnimations();
    std::vector<std::string> animationKeys() const;
    // Lays the running layer animations over `shown` (the values under them), at the clock's
    // present time: what the screen shows of the layer (detail/Presentation.h).
    void presentInto(detail::LayerPresentation& shown) const;

    // Where the last picture of the screen showed this layer, kept by the renderer as it draws
    // the screen: that picture's number (0: never drawn), the layer's bounds in its pixels and
    // the part of them its superlayers did not clip away. A transition starts from there.
    struct ScreenPlace {
        std::uint64_t picture = 0;
        Rect pixels;
        Rect visible;
    };
    const ScreenPlace& screenPlace() const { return screenPlace_; }
    void setScreenPlace(const ScreenPlace& place) { screenPlace_ = place; }

  private:
    friend class UIView;
    explicit CALayer(UIView* view);
    struct Running;
    // The animations of all layers that have not stopped, which a reset main run loop stops.
    static std::vector<std::weak_ptr<Running>>& unstopped();
    static void watchLoopReset(const std::shared_ptr<Running>& running);
    void finish(const std::shared_ptr<Running>& running, bool finished);
    // What a fade or push added now starts from (see addAnimation).
    graphics::ImagePtr startingPicture(bool contentsFade) const;

    UIView* view_ = nullptr;
    Rect ownBounds_;
    Point ownPosition_;
    double ownOpacity_ = 1.0;
    bool ownHidden_ = false;
    bool ownMasksToBounds_ = false;
    AffineTransform ownTransform_;
    std::optional<UIColor> ownBackground_;
    Point anchorPoint_{0.5, 0.5};
    double zPosition_ = 0;
    double m34_ = 0;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    std::optional<UIColor> borderColor_;
    std::optional<UIColor> shadowColor_;
    double shadowOpacity_ = 0;
    Size shadowOffset_{0, -3};
    double shadowRadius_ = 3;
    std::optional<Rect> shadowPath_;
    std::optional<double> shadowPathCornerRadius_;
    std::optional<CAGradient> gradient_;
    bool shouldRasterize_ = false;
    UIImagePtr contents_;
    std::string name_;
    std::vector<std::shared_ptr<CALayer>> sublayers_;
    CALayer* superlayer_ = nullptr;
    std::shared_ptr<CALayer> mask_;
    std::vector<std::shared_ptr<Running>> animations_;
    ScreenPlace screenPlace_;
};

}  // namespace platform::ui
