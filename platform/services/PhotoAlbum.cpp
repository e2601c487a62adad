#include "platform/services/PhotoAlbum.h"

#include <mutex>

namespace platform {

namespace {

std::mutex& albumMutex() {
    static std::mutex m;
    return m;
}

std::vector<PhotoAlbum::ImagePtr>& album() {
    static std::vector<PhotoAlbum::ImagePtr> pictures;
    return pictures;
}

}  // namespace

void PhotoAlbum::saveImage(const ImagePtr& image) {
    if (!image) return;
    std::lock_guard lock(albumMutex());
    auto& pictures = album();
    pictures.push_back(image);
    if (pictures.size() > kMaxKept) pictures.erase(pictures.begin());
}

std::vector<PhotoAlbum::ImagePtr> PhotoAlbum::savedImages() {
    std::lock_guard lock(albumMutex());
    return album();
}

void PhotoAlbum::reset() {
    std::lock_guard lock(albumMutex());
    album().clear();
}

}  // namespace platform
