#pragma once
// The list screens' search bar while the member types: the scope bar and the cancel button show
// (animated) when editing begins and go when it ends, the bar sized to fit in between.

namespace platform::ui {
class UISearchBar;
}

namespace application {

// Shows (editing) or hides the scope bar and cancel button; always answers true, as the
// should-begin/should-end editing questions of the bar's delegate want.
bool showSearchEditingControls(platform::ui::UISearchBar& bar, bool editing);

}  // namespace application
