#include "Application/Block/FrameworkElements/Widgets/UIViewSharedObject.h"

#include "platform/uikit/UIView.h"

namespace application::SharedObject {

double originX(const platform::ui::UIView& view) { return view.frame().origin.x; }
double originY(const platform::ui::UIView& view) { return view.frame().origin.y; }
double sizeWidth(const platform::ui::UIView& view) { return view.frame().size.width; }
double sizeHeight(const platform::ui::UIView& view) { return view.frame().size.height; }
double frameRight(const platform::ui::UIView& view) { return originX(view) + sizeWidth(view); }
double frameBottom(const platform::ui::UIView& view) { return originY(view) + sizeHeight(view); }

}  // namespace application::SharedObject
