#pragma once
// Module state that UIApplication::resetForTesting() puts back.

namespace platform::ui::detail {

void resetAnimations();
void resetAlerts();
void resetKeyboard();
void resetAppearance();
void resetMenuAndPasteboard();
void resetLayoutPass();

}  // namespace platform::ui::detail
