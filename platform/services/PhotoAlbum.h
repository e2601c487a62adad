#pragma once
// PhotoAlbum: stand-in for the device's saved-photos album. Pictures a user chooses to save are
// kept in order, in memory (the most recent kMaxKept), where tests and a desktop front end can
// read them; nothing is written anywhere. Thread-safe: saving happens on worker queues.
//
// A save can fail, as on the phone: there is no picture, or the person has refused the app
// access to the album (setAccessDenied, the stand-in of that privacy choice). The result says
// which; writeToSavedPhotosAlbum reports it to its completion on the main run loop, the way the
// platform's album write reports to its completion target.

#include <cstddef>
#include <functional>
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

    enum class SaveResult { Saved, NoPicture, AccessDenied };

    // A missing picture is not saved.
    static SaveResult saveImage(const ImagePtr& image);
    // Saves at once and tells the completion the result on the main run loop.
    static void writeToSavedPhotosAlbum(const ImagePtr& image,
                                        std::function<void(SaveResult)> completion);
    // Oldest first.
    static std::vector<ImagePtr> savedImages();
    static void setAccessDenied(bool denied);
    // Empties the album and grants access again.
    static void reset();
};

}  // namespace platform
