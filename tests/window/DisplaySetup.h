#pragma once
// The environment a program on the tests' virtual display runs in, the same for the window
// tests and the window benchmarks: GTK's own input method (Ctrl+Shift+U code points), X11 only,
// and no session bus, so the window keeps the desktop settings in memory and never writes the
// user's own. WebKit runs as the program sets it up, with nothing of its drawing forced from the
// environment.

#include <string>

namespace windowtest {

// Sets the variables; `runtimeFolder` becomes XDG_RUNTIME_DIR (a folder without the bus socket).
void prepareDisplayEnvironment(const std::string& runtimeFolder);

}  // namespace windowtest
