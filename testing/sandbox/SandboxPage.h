#pragma once
// The head every page of the sandbox begins with, up to its title (the caller adds its own style
// and closes the head). Pages are laid out at the width of the phone's screen, as a member
// portal's pages are, so that their text reads at the size it was written for instead of a
// desktop-wide layout shrunk to fit.

#include <string>

namespace testing {

inline std::string sandboxPageHead(const std::string& title) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" + title + "</title>";
}

}  // namespace testing
