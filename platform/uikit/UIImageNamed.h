#pragma once
// imageNamed: an app picture by its resource name ("checkbox1_checked.png"), read from the main
// bundle and decoded once; later calls give the same shared image, so a view's picture can be
// told by identity. A name without an extension is tried as ".png". nullptr when the bundle has
// no such picture or it cannot be decoded (the failure is logged once per name).

#include <string_view>

#include "platform/uikit/UIImage.h"

namespace platform::ui {

UIImagePtr imageNamed(std::string_view name);
// Forgets the decoded pictures (tests that switch bundles, memory warnings).
void clearNamedImages();

}  // namespace platform::ui
