#pragma once
// PmCustomTabBar: a bottom tab bar of picture buttons whose pictures, names and counts come
// from its delegate (not owned). It shows a glow behind an item on request, an arrow that
// moves over the chosen item, a red count badge per item and a thin separator after each.
//
// The bar finds its own views by tag: the glow, the arrow and the chosen button carry the
// tags below; once something has been chosen every other button has tag 0 (before that each
// button's tag is its index).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

namespace platform::ui {
class UIButton;
class UILabel;
enum class UIInterfaceOrientation;
}  // namespace platform::ui

namespace application {

class PmCustomTabBar;

class PmCustomTabBarDelegate {
  public:
    virtual ~PmCustomTabBarDelegate() = default;
    virtual platform::ui::Size imageSize(PmCustomTabBar& bar, unsigned index) = 0;
    virtual std::string nameFor(PmCustomTabBar& bar, unsigned index) = 0;
    virtual platform::ui::UIImagePtr imageFor(PmCustomTabBar& bar, unsigned index) = 0;
    virtual platform::ui::UIImagePtr imageForSelected(PmCustomTabBar& bar, unsigned index) = 0;
    virtual platform::ui::UIImagePtr backgroundImage(const platform::ui::Rect& rect) = 0;
    virtual platform::ui::UIImagePtr selectedItemBackgroundImage() = 0;
    virtual platform::ui::UIImagePtr glowImage() = 0;
    virtual platform::ui::UIImagePtr selectedItemImage(int index) = 0;
    virtual platform::ui::UIImagePtr tabBarArrowImage() = 0;
    virtual platform::ui::Size buttonSize() = 0;
    virtual int infoCount(int index) = 0;
    virtual void touchUpInsideItemAtIndex(unsigned /*index*/) {}
    virtual void touchDownAtItemAtIndex(unsigned /*index*/) {}
};

class PmCustomTabBar : public platform::ui::UIView {
  public:
    static constexpr std::int64_t kGlowTag = 2394858;
    static constexpr std::int64_t kArrowTag = 2394859;
    static constexpr std::int64_t kSelectedButtonTag = 2394860;
    static constexpr double kArrowDuration = 0.2;
    static constexpr const char* kBackgroundPattern = "bottom_tab_background.png";
    static constexpr const char* kChosenTextColor = "0xe83e0b";

    using UIView::UIView;
    ~PmCustomTabBar() override;
    static std::shared_ptr<PmCustomTabBar> create(unsigned itemCount,
                                                  const platform::ui::Size& itemSize,
                                                  const platform::ui::Size& buttonSize,
                                                  int tag,
                                                  std::weak_ptr<PmCustomTabBarDelegate> delegate);

    std::shared_ptr<PmCustomTabBarDelegate> delegate() const { return delegate_.lock(); }

    void selectItemAtIndex(int index);
    void glowItemAtIndex(int index);
    // Removes the glow wherever it is.
    void removeGlowAtIndex(int index);
    double horizontalLocationFor(unsigned index) const;
    void addTabBarArrowAtIndex(unsigned index);
    void dimAllButtonsExcept(platform::ui::UIButton& selectedButton);
    void dimAllTextLabelExcept(platform::ui::UILabel& selectedLabel);
    void touchDownAction(platform::ui::UIButton& button);
    void touchUpInsideAction(platform::ui::UIButton& button);
    void otherTouchesAction(platform::ui::UIButton& button);
    std::shared_ptr<platform::ui::UIButton> buttonAtIndex(unsigned index, double width);
    void willRotateToInterfaceOrientation(platform::ui::UIInterfaceOrientation orientation,
                                          double duration);

    // Picture helpers.
    // The image drawn at (h/8, h/4), h/2 square, in a new image of the size (h its height).
    static platform::ui::UIImagePtr adjustImage(const platform::ui::Size& size,
                                                const platform::ui::UIImagePtr& image);
    platform::ui::UIImagePtr tabBarImage(const platform::ui::UIImagePtr& image,
                                         const platform::ui::Size& size,
                                         const platform::ui::UIImagePtr& backgroundImage) const;
    // Black where the image has paint, white elsewhere; same pixel size and scale.
    static platform::ui::UIImagePtr blackFilledImageWithWhiteBackgroundUsing(
        const platform::ui::UIImagePtr& image);
    // White when a background is given, light grey otherwise.
    static platform::ui::UIImagePtr tabBarBackgroundImageWithSize(
        const platform::ui::Size& size, const platform::ui::UIImagePtr& backgroundImage);
    // The text drawn in black at (10, 10) over a copy of the image; the colour is not used.
    static platform::ui::UIImagePtr addText(const platform::ui::UIImagePtr& image,
                                            const std::string& text,
                                            const platform::ui::UIColor& color);

    const std::vector<std::shared_ptr<platform::ui::UIButton>>& buttons() const {
        return buttons_;
    }
    void setButtons(std::vector<std::shared_ptr<platform::ui::UIButton>> b) {
        buttons_ = std::move(b);
    }
    const std::vector<std::shared_ptr<platform::ui::UILabel>>& texts() const { return texts_; }
    void setTexts(std::vector<std::shared_ptr<platform::ui::UILabel>> t) { texts_ = std::move(t); }
    const std::shared_ptr<platform::ui::UILabel>& countLabel() const { return countLabel_; }
    void setCountLabel(std::shared_ptr<platform::ui::UILabel> l) { countLabel_ = std::move(l); }
    platform::ui::Size titleSize() const { return titleSize_; }

  private:
    int indexOf(const platform::ui::UIButton& button) const;
    void applySelection(platform::ui::UIButton& button);

    std::weak_ptr<PmCustomTabBarDelegate> delegate_;
    std::vector<std::shared_ptr<platform::ui::UIButton>> buttons_;
    std::vector<std::shared_ptr<platform::ui::UILabel>> texts_;
    platform::ui::Size titleSize_;
    std::shared_ptr<platform::ui::UILabel> countLabel_;
};

}  // namespace application
