#pragma once
// PhotoAlbum: stand-in for the device's saved-photos album. Pictures a user chooses to save are
// kept in order, in memory (the most recent kMaxKept), where tests and a desktop front end can
// read them; nothing is written anywhere. Thread-safe: saving happens on worker queues.

#include <cstddef>
#include <memory>
#include <vector>

namespace platform::graphics {
class Image;
}

namespace platform {

class PhotoAlbum {
  public:
    static constexpr std::size_t kMaxKept = 100;
    using ImagePtr = std::shared_ptr<const graphics::Image>;

    // A missing picture is not saved.
    static void saveImage(const ImagePtr& image);
    // Oldest first.
    static std::vector<ImagePtr> savedImages();
    static void reset();
};

}  // namespace platform
