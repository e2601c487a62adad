#pragma once
// The window tests' display: one private virtual X server (Xvfb) for the whole test process,
// started before the first test and stopped after the last (the desktop window, which is one
// per process, is closed before it), in the environment of tests/window/DisplaySetup.h.

#include <string>

namespace windowtest {

// Set in a child run of the window tests: the size of its virtual screen ("WIDTHxHEIGHTxDEPTH").
inline constexpr const char* kScreenVariable = "PELMAR_WINDOW_TEST_SCREEN";

// Whether the display came up, and why not when it did not.
bool displayStarted();
const std::string& displayFailure();

}  // namespace windowtest
