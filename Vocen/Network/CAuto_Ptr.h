#pragma once
// CAuto_Ptr: the holder behind a TShortBuff. It either owns its bytes (freed with its last
// reference) or only points at bytes that belong to someone else, such as the content a sender
// wraps while its packet is being written.

#include <cstddef>
#include <memory>

namespace vocen {

class CAuto_Ptr {
  public:
    // Owns a new zero-filled block of `size` bytes.
    static std::unique_ptr<CAuto_Ptr> owning(std::size_t size);
    // Points at the caller's bytes without owning them.
    static std::unique_ptr<CAuto_Ptr> borrowing(const unsigned char* bytes);

    int count() const { return count_; }
    bool owned() const { return owned_; }
    const unsigned char* bytes() const { return bytes_; }
    // Writable only when owned; nullptr otherwise.
    unsigned char* mutableBytes() { return owned_ ? storage_.get() : nullptr; }

    int AddRef() { return ++count_; }
    // Drops one reference; the last one frees owned bytes. Returns the new count.
    int RemoveRef();

  private:
    CAuto_Ptr() = default;

    int count_ = 1;
    bool owned_ = false;
    const unsigned char* bytes_ = nullptr;
    std::unique_ptr<unsigned char[]> storage_;
};

}  // namespace vocen
