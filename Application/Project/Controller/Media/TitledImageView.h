#pragma once
// TitledImageView: a picture with an optional title band, the form shared by the image wall's
// tiles and the auto-playing wall's thumbnails. The band (46 points high, white 0.1 at alpha
// 0.7) sits at the bottom; the title (white, bold 13, up to 2 lines) is placed at the band's
// bottom-title position or, for a left title, vertically centred with an optional subtitle
// (white, bold 11, one line) directly below it. Pictures are shown cropped to the view's aspect.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/uikit/UIImageView.h"

namespace tpvlib {
class TpvLabel;
}

namespace application {

class TitledImageView : public platform::ui::UIImageView {
  public:
    static constexpr double kBandHeight = 46;
    static constexpr double kFadeDuration = 0.5;
    enum TitlePosition : std::int32_t { TitleBottom = 0, TitleLeft = 1 };

    explicit TitledImageView(const platform::ui::Rect& frame, std::int32_t titlePosition);

    // The band and the title label (AddTitleLabels).
    void AddTitleLabels();
    void arrangeTitleAndBackgroundViewWithFrame(const platform::ui::Rect& frame);
    // Shows the title; the subtitle argument is not used.
    void setTitle(const std::optional<std::string>& title,
                  const std::optional<std::string>& subTitle);
    void arrangeTitle(const std::optional<std::string>& title,
                      const std::optional<std::string>& subTitle);
    void setLeftTitle(const std::optional<std::string>& title, double limitedWidth);
    void setTitlePositionWithLimitedWidth(double limitedWidth);
    void arrangeTitleForBottomPosition();
    void arrangeTitleForLeftPosition();

    // The picture cropped to the view's aspect; with fade, a 0.5 s fade on the layer first.
    void showCropped(const platform::graphics::ImagePtr& image, bool fade);

    std::shared_ptr<platform::ui::UIView> titleBackgroundView;
    std::shared_ptr<tpvlib::TpvLabel> titleLabel;
    std::shared_ptr<tpvlib::TpvLabel> subTitleLabel;
    std::int32_t titlePosition = TitleBottom;
};

}  // namespace application
