// Photos and thumbnails of TpvCommonUtils: thin rules over the drawing layer's image
// operations. What is decided here is only what the screens expect: the device-class limits of
// uploaded photos and the rectangles of the thumbnail cuts.

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/ImageOps.h"
#include "platform/services/Device.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace tpvlib {

using platform::graphics::GraphicsContext;
using platform::graphics::Image;
using platform::graphics::ImageContext;
using platform::graphics::ImageOps;
using platform::graphics::ImageOrientation;
using platform::graphics::InterpolationQuality;
using platform::graphics::Rect;
using platform::graphics::Size;
using ImageRef = TpvCommonUtils::ImageRef;

namespace {

// The long and short side a picked photo may have on a device class, and whether a camera
// photo of exactly 640 x 480 is redrawn (to turn it upright) although it fits.
struct PhotoLimit {
    double longSide = 0;
    double shortSide = 0;
    bool redrawCameraVGA = false;
};

std::optional<PhotoLimit> photoLimitFor(std::string_view model) {
    static constexpr std::array<std::string_view, 2> kOldest = {"iPhone 1G", "iPhone 3G"};
    static constexpr std::array<std::string_view, 6> kRetina = {
        "iPhone 4", "iPod touch 4G", "iPhone 4S", "iPhone 5", "iPhone 5S", "iPhone 5C"};
    if (std::find(kOldest.begin(), kOldest.end(), model) != kOldest.end())
        return PhotoLimit{600, 450, false};
    if (model == "iPhone 3GS") return PhotoLimit{640, 480, false};
    if (std::find(kRetina.begin(), kRetina.end(), model) != kRetina.end())
        return PhotoLimit{680, 510, true};
    return std::nullopt;
}

struct DrawPlan {
    int canvasWidth = 0;
    int canvasHeight = 0;
    double drawnWidth = 0;
    double drawnHeight = 0;
};

// Steps shared by both photo reducers: the target, then a drawn size that covers it.
std::optional<DrawPlan> planPhoto(const Image& image, Size target) {
    DrawPlan plan;
    plan.canvasWidth = static_cast<int>(target.width);
    plan.canvasHeight = static_cast<int>(target.height);
    if (plan.canvasWidth <= 0 || plan.canvasHeight <= 0) return std::nullopt;
    Size own = image.size();
    if (own.width <= 0 || own.height <= 0) return std::nullopt;
    if (own == target) {
        plan.drawnWidth = plan.canvasWidth;
        plan.drawnHeight = plan.canvasHeight;
    } else {
        double k = std::max(plan.canvasWidth / own.width, plan.canvasHeight / own.height);
        plan.drawnWidth = own.width * k;
        plan.drawnHeight = own.height * k;
    }
    return plan;
}

ImageRef drawOnCanvas(const Image& image, int width, int height, const Rect& where) {
    ImageContext canvas(Size{double(width), double(height)}, false, 1.0);
    if (!canvas.isValid()) return nullptr;
    GraphicsContext& gc = canvas.context();
    gc.setInterpolationQuality(InterpolationQuality::High);
    gc.drawImage(*image.withCapInsets({}), where);
    return canvas.makeImage();
}

}  // namespace

ImageRef TpvCommonUtils::effectedImageWithType(int type, const ImageRef& image) {
    return effectedImageWithFilterType(type, image);
}

ImageRef TpvCommonUtils::effectedImageWithFilterType(int type, const ImageRef& image) {
    if (!image) return nullptr;
    switch (type) {
        case kEffectGrayscale:
            return ImageOps::grayscale(*image);
        case kEffectSepia:
            return ImageOps::sepia(*image);
        default:
            return image;
    }
}

void TpvCommonUtils::filterClassic(std::uint8_t* pixelBuffer, std::size_t bufferSize,
                                   std::size_t offset, const void* /*context*/) {
    if (!pixelBuffer || offset > bufferSize || bufferSize - offset < 3) return;
    std::uint8_t* p = pixelBuffer + offset;
    const double r = p[0], g = p[1], b = p[2];
    auto limit = [](double v) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
    };
    p[0] = limit(0.393 * r + 0.769 * g + 0.189 * b);
    p[1] = limit(0.349 * r + 0.686 * g + 0.168 * b);
    p[2] = limit(0.272 * r + 0.534 * g + 0.131 * b);
}

int TpvCommonUtils::imageOrientationType(const ImageRef& image) {
    if (!image) return 0;
    Size s = image->size();
    if (s.width > s.height) return 1;
    if (s.width < s.height) return 2;
    return 3;
}

bool TpvCommonUtils::needBeScaledSize(const ImageRef& image, Size& targetSize, int sourceType) {
    std::optional<PhotoLimit> limit = photoLimitFor(deviceModel());
    // Devices without a limit redraw every photo at its own size, only to turn it upright.
    if (!limit) return true;
    if (!image) return false;
    Size s = image->size();
    if (limit->redrawCameraVGA && sourceType == kSourceCamera &&
        ((s.width == 640 && s.height == 480) || (s.width == 480 && s.height == 640)))
        return true;
    const double L = limit->longSide, S = limit->shortSide;
    if ((s.width <= L && s.height <= S) || (s.width <= S && s.height <= L)) return false;
    targetSize = s.width >= s.height ? Size{L, S} : Size{S, L};
    return true;
}

ImageRef TpvCommonUtils::scaleAndRotateImage(const ImageRef& image, int sourceType) {
    if (!image) return nullptr;
    Size target = image->size();
    if (!needBeScaledSize(image, target, sourceType)) return image;
    std::optional<DrawPlan> plan = planPhoto(*image, target);
    if (!plan) return nullptr;
    // The drawing covers the canvas and may overflow it by a pixel or two; which edge gives
    // way follows the way the photo was held, so every orientation keeps the same corner of
    // the scene.
    const double tw = plan->canvasWidth, th = plan->canvasHeight;
    const double dw = plan->drawnWidth, dh = plan->drawnHeight;
    Rect where(0, 0, dw, dh);
    if (image->orientation() == ImageOrientation::Up) where.origin.y = th - dh;
    if (image->orientation() == ImageOrientation::Down) where.origin.x = tw - dw;
    // The drawing layer turns (and un-mirrors) the photo as its orientation says, so every
    // orientation, the left and mirrored ones included, comes out upright at the target size.
    return drawOnCanvas(*image, plan->canvasWidth, plan->canvasHeight, where);
}

ImageRef TpvCommonUtils::scaleImage(const ImageRef& image, int sourceType) {
    if (!image) return nullptr;
    Size target = image->size();
    if (!needBeScaledSize(image, target, sourceType)) return image;
    // The stored pixels are scaled as they are; the result keeps the orientation, so it still
    // shows the right way up.
    ImageRef stored = image->withOrientation(ImageOrientation::Up);
    if (image->isTransposed()) std::swap(target.width, target.height);
    std::optional<DrawPlan> plan = planPhoto(*stored, target);
    if (!plan) return nullptr;
    Rect where(0, plan->canvasHeight - plan->drawnHeight, plan->drawnWidth, plan->drawnHeight);
    ImageRef drawn = drawOnCanvas(*stored, plan->canvasWidth, plan->canvasHeight, where);
    return drawn ? drawn->withOrientation(image->orientation()) : nullptr;
}

ImageRef TpvCommonUtils::resizeImage(const ImageRef& image, double width, double height,
                                     double minLength) {
    if (!image) return nullptr;
    ImageContext square(Size{minLength, minLength}, false, platform::Device::screenScale());
    if (square.isValid()) {
        square.context().setInterpolationQuality(InterpolationQuality::High);
        square.context().drawImage(*image->withCapInsets({}), Rect(0, 0, width, height));
        if (ImageRef result = square.makeImage()) return result;
    }
    // No square could be made: the whole image at the asked size instead.
    return ImageOps::scaled(*image, static_cast<int>(width), static_cast<int>(height));
}

ImageRef TpvCommonUtils::resizeImage(const ImageRef& image, double length, bool square) {
    if (!image) return nullptr;
    if (square) return resizeImage(image, length, length, length);
    Size s = image->size();
    if (!(length < s.width || length < s.height)) return image;
    if (s.width <= 0 || s.height <= 0) return nullptr;
    if (s.width > s.height) return resizeImage(image, s.width * length / s.height, length, length);
    return resizeImage(image, length, s.height * length / s.width, length);
}

ImageRef TpvCommonUtils::cutPartImage(const ImageRef& image, double width, double height,
                                      bool square) {
    if (!image) return nullptr;
    Size s = image->size();
    if (s.width <= 0 || s.height <= 0 || width <= 0 || height <= 0) return nullptr;
    if (s.height < width || s.height < height) return image;
    double length = imageOrientationType(image) == 1 ? width : height;
    return resizeImage(image, length, square);
}

ImageRef TpvCommonUtils::cutPartImage(const ImageRef& image, double width, double height) {
    return cutPartImage(image, width, height, false);
}

ImageRef TpvCommonUtils::cutMiddlePartImage(const ImageRef& image, double width, double height) {
    if (!image || width <= 0 || height <= 0) return nullptr;
    const double w = image->pixelWidth(), h = image->pixelHeight();
    if (width > height) {
        double band = w * height / width;
        return ImageOps::cropped(*image, Rect(0, (h - band) / 2, w, band));
    }
    double band = h * width / height;
    return ImageOps::cropped(*image, Rect((w - band) / 2, 0, band, h));
}

ImageRef TpvCommonUtils::cutCenterPartImage(const ImageRef& image, const Size& size) {
    if (!image || size.width <= 0 || size.height <= 0) return nullptr;
    const double r = size.width / size.height;
    const double w = image->pixelWidth(), h = image->pixelHeight();
    if (w / h - r < 0.0001) return ImageOps::cropped(*image, Rect(0, (h - w / r) / 2, w, w / r));
    return ImageOps::cropped(*image, Rect((w - h * r) / 2, 0, h * r, h));
}

}  // namespace tpvlib
