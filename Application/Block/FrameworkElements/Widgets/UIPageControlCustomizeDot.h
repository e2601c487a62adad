#pragma once
// Paints any page control's dots with the information pages' dot pictures. Only dots that are
// picture views can show them (the control must have one subview per page); other dots keep
// their look.

namespace platform::ui {
class UIPageControl;
}

namespace application::CustomizeDot {

inline constexpr const char* kSelectedDot = "information_pagecontrol_selected.png";
inline constexpr const char* kUnselectedDot = "information_pagecontrol_unselect.png";

void drawCustomizedDot(platform::ui::UIPageControl& control);
void setCurrentSelectedPage(platform::ui::UIPageControl& control, int page);
int currentSelectedPage(const platform::ui::UIPageControl& control);

}  // namespace application::CustomizeDot
