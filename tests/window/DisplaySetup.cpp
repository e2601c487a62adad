#include "tests/window/DisplaySetup.h"

#include <cstdlib>

namespace windowtest {

void prepareDisplayEnvironment(const std::string& runtimeFolder) {
    ::setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    ::setenv("GDK_BACKEND", "x11", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("NO_AT_BRIDGE", "1", 1);
    // WebKit as the program sets it up, whatever the calling shell asks for.
    ::unsetenv("WEBKIT_DISABLE_COMPOSITING_MODE");
    ::unsetenv("WEBKIT_DISABLE_DMABUF_RENDERER");
    // A machine without a session bus, as a fresh server or a container is: no bus address
    // and a runtime folder without the bus socket.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("GSETTINGS_BACKEND");
    ::setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
}

}  // namespace windowtest
