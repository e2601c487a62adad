#pragma once
// Frame shortcuts for any view: its origin, size, right and bottom edges.

namespace platform::ui {
class UIView;
}

namespace application::SharedObject {

double originX(const platform::ui::UIView& view);
double originY(const platform::ui::UIView& view);
double sizeWidth(const platform::ui::UIView& view);
double sizeHeight(const platform::ui::UIView& view);
double frameRight(const platform::ui::UIView& view);
double frameBottom(const platform::ui::UIView& view);

}  // namespace application::SharedObject
