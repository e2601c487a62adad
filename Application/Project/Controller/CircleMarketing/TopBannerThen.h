#pragma once
// The top banner with work to do once it is gone. The banner shows one message at a time and
// drops a request while another banner is up (or while the session is marked expired); the
// work that follows must not be dropped with it, so then it runs on the next turn of the run
// loop instead.

#include <functional>
#include <string>

namespace application {

void showTopBannerThen(const std::string& message, std::function<void()> work);

}  // namespace application
