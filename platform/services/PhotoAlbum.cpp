#include "platform/services/PhotoAlbum.h"

#include <mutex>

#include "platform/foundation/RunLoop.h"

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

bool& accessDenied() {
    static bool denied = false;
    return denied;
}

}  // namespace

PhotoAlbum::SaveResult PhotoAlbum::saveImage(const ImagePtr& image) {
    if (!image) return SaveResult::NoPicture;
    std::lock_guard lock(albumMutex());
    if (accessDenied()) return SaveResult::AccessDenied;
    auto& pictures = album();
    pictures.push_back(image);
    if (pictures.size() > kMaxKept) pictures.erase(pictures.begin());
    return SaveResult::Saved;
}

void PhotoAlbum::writeToSavedPhotosAlbum(const ImagePtr& image,
                                         std::function<void(SaveResult)> completion) {
    SaveResult result = saveImage(image);
    if (!completion) return;
    RunLoop::main().post([completion = std::move(completion), result] { completion(result); });
}

std::vector<PhotoAlbum::ImagePtr> PhotoAlbum::savedImages() {
    std::lock_guard lock(albumMutex());
    return album();
}

void PhotoAlbum::setAccessDenied(bool denied) {
    std::lock_guard lock(albumMutex());
    accessDenied() = denied;
}

void PhotoAlbum::reset() {
    std::lock_guard lock(albumMutex());
    album().clear();
    accessDenied() = false;
}

}  // namespace platform
