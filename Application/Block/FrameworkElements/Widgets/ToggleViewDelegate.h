#pragma once
// What a two-way toggle reports each time it settles on a side (also the side it was on).

namespace application {

class ToggleViewDelegate {
  public:
    virtual ~ToggleViewDelegate() = default;
    virtual void selectLeftButton() = 0;
    virtual void selectRightButton() = 0;
};

}  // namespace application
