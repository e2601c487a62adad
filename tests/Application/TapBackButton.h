#pragma once
// Going back as a user does: the navigation bar's back button, or, on screens that put their
// own back button in its place, that button (the leftmost bar button).

#include <memory>

#include "testing/UiDriver.h"
#include "tpvlib/Controllers/TpvBarItemButton.h"

inline bool tapBackButton(testing::UiDriver& ui) {
    if (ui.tapBack()) return true;
    std::shared_ptr<tpvlib::TpvBarItemButton> leftmost;
    for (const auto& button : ui.findAll<tpvlib::TpvBarItemButton>())
        if (!leftmost || button->frame().origin.x < leftmost->frame().origin.x) leftmost = button;
    return leftmost && ui.tap(leftmost) != nullptr;
}
