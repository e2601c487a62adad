#pragma once
// What the status bar shows, read from the drawn screen.

namespace testing {

// Whether the drawn screen shows the network activity indicator in the status bar (the
// spinner beside the carrier's name). False while the status bar is hidden.
bool statusBarShowsNetworkActivity();

}  // namespace testing
