#pragma once
// PhotoAlbum: the device's saved-photos album. On the desktop the album is a folder of picture
// files: the folder the "photoAlbumFolder" setting names, or else the desktop's pictures folder
// (XDG_PICTURES_DIR in the user's user-dirs.dirs, ~/Pictures when it names none). A saved
// picture is a new file there, never replacing one already present, so it outlives the run and
// the album's pickers (the desktop window's chooser opens at the same folder) find it.
// Thread-safe: saving happens on worker queues.
//
// A save can fail, as on the phone: there is no picture, the person has refused the app access
// to the album (setAccessDenied, the stand-in of that privacy choice), or the file cannot be
// written (no folder can be made, a full disk). The result says which, and only a file that is
// completely on disk counts as saved; writeToSavedPhotosAlbum reports it to its completion on
// the main run loop, the way the platform's album write reports to its completion target.
//
// Opaque pictures are written as JPEG (quality 0.92), pictures with transparency as PNG.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::graphics {
class Image;
}

namespace platform {

class PhotoAlbum {
  public:
    static constexpr const char* kFolderSetting = "photoAlbumFolder";
    using ImagePtr = std::shared_ptr<const graphics::Image>;

    enum class SaveResult { Saved, NoPicture, AccessDenied, WriteFailed };

    // The folder pictures are saved to and picked from (it may not exist yet).
    static std::filesystem::path folder();
    // The album's folder, made (with any missing parents) when it is not there yet; empty when
    // there is none or it cannot be made. Pickers open here.
    static std::filesystem::path preparedFolder();
    // The desktop's pictures folder by the XDG user-dirs rules: XDG_PICTURES_DIR from
    // $XDG_CONFIG_HOME/user-dirs.dirs (~/.config when unset), a value "$HOME/..." or absolute;
    // ~/Pictures when the file names no usable one. Empty without a home folder.
    static std::filesystem::path desktopPicturesFolder();

    // A missing picture is not saved. savedFile, when given, receives the new file's path.
    static SaveResult saveImage(const ImagePtr& image, std::filesystem::path* savedFile = nullptr);
    // Saves at once and tells the completion the result on the main run loop.
    static void writeToSavedPhotosAlbum(const ImagePtr& image,
                                        std::function<void(SaveResult)> completion);
    // The picture files of the album (JPEG and PNG), oldest first.
    static std::vector<std::filesystem::path> pictureFiles();
    // The same pictures, read from their files (a file that cannot be read is left out).
    static std::vector<ImagePtr> savedImages();

    static void setAccessDenied(bool denied);
    // Grants access again; the pictures stay.
    static void reset();
    // For tests: a folder used in place of the setting and the desktop's (empty: none).
    static void setFolderOverride(const std::filesystem::path& folder);
    static std::filesystem::path folderOverride();
};

}  // namespace platform
