#include "testing/UnreadablePictures.h"

#include <cstdint>
#include <fstream>

#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UIImagePickerController.h"

namespace testing {

namespace {

bool write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A photo of shaded colours, 160 x 120.
std::vector<std::uint8_t> photoJPEG() {
    const int w = 160, h = 120;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / w);
            p[1] = static_cast<std::uint8_t>(y * 255 / h);
            p[2] = static_cast<std::uint8_t>((x + y) % 256);
            p[3] = 255;
        }
    auto image = platform::graphics::Image::fromRGBA(w, h, rgba.data());
    auto jpeg = image ? platform::graphics::ImageIO::encodeJPEG(*image, 0.9) : std::nullopt;
    return jpeg.value_or(std::vector<std::uint8_t>{});
}

}  // namespace

std::vector<UnreadablePicture> writeUnreadablePictures(const std::string& folder) {
    std::vector<UnreadablePicture> files;
    const std::string text = "Not a picture: the minutes of the meeting.\n";
    const std::string notPicture = folder + "/minutes.jpg";
    if (write(notPicture, std::vector<std::uint8_t>(text.begin(), text.end())))
        files.push_back({"a file named .jpg that is no picture", notPicture});

    const std::vector<std::uint8_t> photo = photoJPEG();
    const std::string cut = folder + "/IMG_cut.jpg";
    if (!photo.empty() &&
        write(cut, std::vector<std::uint8_t>(photo.begin(), photo.begin() + photo.size() / 2)))
        files.push_back({"a JPEG cut short", cut});

    // The frame header's height and width (after its length and precision) say 60000.
    std::vector<std::uint8_t> huge = photo;
    for (std::size_t i = 2; i + 8 < huge.size(); ++i) {
        if (huge[i] == 0xFF && (huge[i + 1] == 0xC0 || huge[i + 1] == 0xC2)) {
            huge[i + 5] = 0xEA, huge[i + 6] = 0x60, huge[i + 7] = 0xEA, huge[i + 8] = 0x60;
            const std::string path = folder + "/IMG_huge.jpg";
            if (write(path, huge)) files.push_back({"a JPEG claiming 60000 x 60000", path});
            break;
        }
    }
    return files;
}

void chooseFile(const std::shared_ptr<platform::ui::UIImagePickerController>& picker,
                const std::string& path) {
    picker->pickFile(platform::graphics::ImageIO::decodeFile(path, 1), "file://" + path);
}

}  // namespace testing
