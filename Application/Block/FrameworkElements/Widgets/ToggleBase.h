#pragma once
// ToggleBase: the track of the two-way toggle. A track of type 1 shows the app's left or right
// track picture for the side chosen; any other type keeps the picture it was made with.
// The picture's name stays on the view (its accessibility identifier), also when the bundle
// lacks the picture and nothing is drawn.

#include <memory>
#include <string>

#include "platform/uikit/UIImageView.h"

namespace application {

class ToggleBase : public platform::ui::UIImageView {
  public:
    static constexpr const char* kLeftImage = "toggle_base_l.png";
    static constexpr const char* kRightImage = "toggle_base_r.png";

    ToggleBase(platform::ui::UIImagePtr image, int baseType);

    int baseType() const { return baseType_; }
    void setBaseType(int type) { baseType_ = type; }
    void selectedLeftToggleBase();
    void selectedRightToggleBase();

  private:
    void showPicture(const std::string& name);
    int baseType_ = 0;
};

}  // namespace application
