#pragma once
// What a plain tab row reports when a tab is chosen (the index as given, also one out of range).

namespace application {

class TapSwitchDelegate {
  public:
    virtual ~TapSwitchDelegate() = default;
    virtual void selectTapByIndex(int index) = 0;
};

}  // namespace application
