#pragma once
// VocenProgressHud: the full-screen loading overlay shown around kit requests: the application
// frame in black at alpha 0.6 with a large white spinner in its middle, on the key window. One
// overlay at a time: showing again while one shows replaces it. Main thread only.

namespace application {

class VocenProgressHud {
  public:
    VocenProgressHud() = delete;
    static void showLoading();
    // Nothing without an overlay.
    static void hideLoading();
    static bool isShowing();
};

}  // namespace application
