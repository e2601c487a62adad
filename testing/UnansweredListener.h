#pragma once
// UnansweredListener: a port on 127.0.0.1 where a connection attempt stays pending. It listens
// with an accept queue that is already full (filled by its own connections), so the kernel
// drops further handshakes and a client's connect only ends through the client's own
// time-out. Used to cross connect time-outs on the manual clock.

#include <cstdint>
#include <vector>

namespace testing {

class UnansweredListener {
  public:
    UnansweredListener();
    ~UnansweredListener();
    UnansweredListener(const UnansweredListener&) = delete;
    UnansweredListener& operator=(const UnansweredListener&) = delete;

    // False when no pending state could be reached (then port() is 0).
    bool isReady() const { return ready_; }
    std::uint16_t port() const { return port_; }

  private:
    int listener_ = -1;
    std::vector<int> fillers_;
    std::uint16_t port_ = 0;
    bool ready_ = false;
};

}  // namespace testing
