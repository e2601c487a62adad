#pragma once
// VirtualDisplay: a private X server (Xvfb) for tests of the desktop window. Start() launches
// Xvfb on a display number the server picks itself (-displayfd, so parallel test processes never
// collide), waits a bounded time for it to be ready and points DISPLAY at it; the destructor
// (or stop()) ends the server and puts DISPLAY back; the server also ends when the test process
// dies. Nothing here needs a display of the machine's own.

#include <sys/types.h>

#include <string>

namespace testing {

class VirtualDisplay {
  public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // "WIDTHxHEIGHTxDEPTH" of screen 0. False, with the reason, when no server came up within
    // timeoutSeconds.
    bool start(const std::string& screen = "1280x1400x24", double timeoutSeconds = 20,
               std::string* error = nullptr);
    // Ends the server (the destructor does too); DISPLAY is put back.
    void stop();
    // ":N" while running.
    const std::string& name() const { return name_; }

  private:
    pid_t pid_ = -1;
    std::string name_;
    std::string previous_;
    bool hadPrevious_ = false;
};

}  // namespace testing
