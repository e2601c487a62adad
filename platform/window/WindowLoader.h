#pragma once
// WindowLoader: how the program gets its desktop window without paying for it when it has no
// display. The window layer (DesktopWindow and the web engine, on GTK 3 and WebKitGTK) is a
// shared library of its own, libpelmar-window.so, beside the program; it is loaded (dlopen) only
// when a window is about to open, so a headless run maps neither toolkit and spends neither
// their loading time nor their memory.
//
// The library is linked against no part of the platform: it finds the platform's symbols in the
// program that loads it (which exports them), so there is one run loop, one view tree and one
// set of settings in the process. This file includes no toolkit header.

#include <functional>
#include <string>

namespace platform::window {

// Decides the backend for the program: unless argv holds "--headless", and when a display is
// named in the environment, the window library is loaded and the window opened by
// UIApplicationMain before it launches the app (after it has set the signal mask the toolkit's
// threads must inherit); the launch does not wait for the window to show: the window goes on
// the screen with the app's first picture, so the first screen's motion is seen from its start.
// Returns whether a window will be tried. Call it from main(), headless or not:
// it also makes sure SIGINT and SIGTERM reach UIApplicationMain's termination even when they
// land on a thread that a library started on its own. `headless` runs (on the main run loop)
// when the app runs without a window: at once when no window is tried, later when the library
// cannot be loaded or the window cannot open (the debug log says why).
bool openUnlessHeadless(int argc, char** argv, std::function<void()> headless = {});

// Loads the window library (once; later calls answer the first) and opens the window now.
// False, with the reason, when the library cannot be loaded or the display cannot be opened.
bool loadAndOpenWindow(std::string* error = nullptr);

// The library's file: libpelmar-window.so in the program's own folder.
std::string windowLibraryPath();

// The entry point the library exports with C linkage, so that it is found by name: opens the
// window (one per process; a second call answers the first), which shows with the first
// picture the loop draws. Returns 1 when the window is open;
// otherwise 0 with the reason in error (at most errorSize bytes, terminated).
using OpenDesktopWindowFunction = int (*)(char* error, unsigned long errorSize);
inline constexpr const char* kOpenDesktopWindowSymbol = "pelmarOpenDesktopWindow";

}  // namespace platform::window
