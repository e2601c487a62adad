#pragma once
// Files a member may choose as a picture that hold none that can be read, as a table for the
// screens' tests: a file named .jpg that is no picture, a JPEG cut short, and a JPEG whose frame
// header claims 60000 x 60000 pixels. And the album's chooser as the desktop window plays it:
// the chosen file read and handed to the picker.

#include <memory>
#include <string>
#include <vector>

namespace platform::ui {
class UIImagePickerController;
}

namespace testing {

struct UnreadablePicture {
    std::string what;
    std::string path;
};

// Writes the three files into `folder` (which exists) and names them.
std::vector<UnreadablePicture> writeUnreadablePictures(const std::string& folder);

// Reads the file at `path` and hands it to the picker as the desktop's file chooser does: its
// picture picked, or the file reported as no readable picture.
void chooseFile(const std::shared_ptr<platform::ui::UIImagePickerController>& picker,
                const std::string& path);

}  // namespace testing
