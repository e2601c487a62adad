#pragma once
// UIButton: a control with a title, an image and a background image per state (normal,
// highlighted, selected, disabled and their combinations). A state without its own value
// shows the normal state's. The title sits in titleLabel and the image in imageView, laid
// out side by side inside the content rectangle (bounds less contentEdgeInsets), each in its
// own area shrunk by titleEdgeInsets / imageEdgeInsets; subclasses may place them otherwise
// by overriding titleRectForContentRect / imageRectForContentRect.

#include <map>
#include <optional>
#include <string>

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"

namespace platform::ui {

class UIImageView;
class UILabel;

enum class UIButtonType {
    Custom = 0,
    RoundedRect,
    DetailDisclosure,
    InfoLight,
    InfoDark,
    ContactAdd
};

class UIButton : public UIControl {
  public:
    UIButton();
    explicit UIButton(const Rect& frame);
    ~UIButton() override;
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);

    UIButtonType buttonType() const { return type_; }

    void setTitle(std::optional<std::string> title, unsigned state);
    std::optional<std::string> titleForState(unsigned state) const;
    void setTitleColor(std::optional<UIColor> color, unsigned state);
    std::optional<UIColor> titleColorForState(unsigned state) const;
    void setTitleShadowColor(std::optional<UIColor> color, unsigned state);
    std::optional<UIColor> titleShadowColorForState(unsigned state) const;
    void setImage(UIImagePtr image, unsigned state);
    UIImagePtr imageForState(unsigned state) const;
    void setBackgroundImage(UIImagePtr image, unsigned state);
    UIImagePtr backgroundImageForState(unsigned state) const;

    std::string currentTitle() const;
    std::optional<UIColor> currentTitleColor() const;
    UIImagePtr currentImage() const;
    UIImagePtr currentBackgroundImage() const;

    std::shared_ptr<UILabel> titleLabel();
    std::shared_ptr<UIImageView> imageView();

    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(EdgeInsets i);
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(EdgeInsets i);
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(EdgeInsets i);
    bool showsTouchWhenHighlighted() const { return showsTouch_; }
    void setShowsTouchWhenHighlighted(bool s) { showsTouch_ = s; }
    bool adjustsImageWhenHighlighted() const { return adjustsHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool a) { adjustsHighlighted_ = a; }
    bool adjustsImageWhenDisabled() const { return adjustsDisabled_; }
    void setAdjustsImageWhenDisabled(bool a) { adjustsDisabled_ = a; }
    bool reversesTitleShadowWhenHighlighted() const { return reversesShadow_; }
    void setReversesTitleShadowWhenHighlighted(bool r) { reversesShadow_ = r; }

    virtual Rect backgroundRectForBounds(const Rect& bounds) const { return bounds; }
    virtual Rect contentRectForBounds(const Rect& bounds) const;
    virtual Rect titleRectForContentRect(const Rect& contentRect) const;
    virtual Rect imageRectForContentRect(const Rect& contentRect) const;

    Size sizeThatFits(const Size& size) const override;
    // The platform's look of this view (see UIStandardDrawing.cpp).
    void drawRect(const Rect& rect) override;
    void layoutSubviews() override;

  protected:
    void stateDidChange() override;

  private:
    template <class T>
    static std::optional<T> lookup(const std::map<unsigned, T>& m, unsigned state);
    Size titleSize() const;
    Size imageSize() const;
    void refresh();

    UIButtonType type_ = UIButtonType::Custom;
    std::map<unsigned, std::optional<std::string>> titles_;
    std::map<unsigned, std::optional<UIColor>> titleColors_;
    std::map<unsigned, std::optional<UIColor>> shadowColors_;
    std::map<unsigned, UIImagePtr> images_;
    std::map<unsigned, UIImagePtr> backgrounds_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIImageView> imageView_;
    EdgeInsets contentInsets_;
    EdgeInsets titleInsets_;
    EdgeInsets imageInsets_;
    bool showsTouch_ = false;
    bool adjustsHighlighted_ = true;
    bool adjustsDisabled_ = true;
    bool reversesShadow_ = false;
};

}  // namespace platform::ui
