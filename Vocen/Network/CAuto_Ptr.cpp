#include "Vocen/Network/CAuto_Ptr.h"

namespace vocen {

std::unique_ptr<CAuto_Ptr> CAuto_Ptr::owning(std::size_t size) {
    std::unique_ptr<CAuto_Ptr> holder(new CAuto_Ptr());
    holder->owned_ = true;
    // make_unique<T[]> value-initialises, so the block starts zero-filled.
    holder->storage_ = std::make_unique<unsigned char[]>(size == 0 ? 1 : size);
    holder->bytes_ = holder->storage_.get();
    return holder;
}

std::unique_ptr<CAuto_Ptr> CAuto_Ptr::borrowing(const unsigned char* bytes) {
    std::unique_ptr<CAuto_Ptr> holder(new CAuto_Ptr());
    holder->bytes_ = bytes;
    return holder;
}

int CAuto_Ptr::RemoveRef() {
    if (count_ <= 0) return 0;
    --count_;
    if (count_ == 0 && owned_) {
        storage_.reset();
        bytes_ = nullptr;
    }
    return count_;
}

}  // namespace vocen
