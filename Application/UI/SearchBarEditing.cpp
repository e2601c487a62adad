#include "Application/UI/SearchBarEditing.h"

#include "platform/uikit/UISearchBar.h"

namespace application {

bool showSearchEditingControls(platform::ui::UISearchBar& bar, bool editing) {
    bar.setShowsScopeBar(editing);
    bar.sizeToFit();
    bar.setShowsCancelButton(editing, true);
    return true;
}

}  // namespace application
