/*
 * Loads one tile's picture and keeps a copy on disk. The makers construct the tile, then
 * initWithParam works out the local path and drawImageView picks the source: the local file if it
 * exists, otherwise a request to the shared image manager. The manager answers through
 * imageFetchDone, which shows and saves the picture, or imageFetchFromeCacheDone, which just shows
 * it. localImageURL links the two ends, being both the path looked up first and the path written
 * last.
 */
#include "Application/Project/Controller/Media/ImageWallView.h"

#include <filesystem>

#include "Application/Project/Utils/CommonMethod.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UIImageNamed.h"
#include "tpvlib/Utilities/Image/TpvImageManager.h"

namespace application {

using platform::ui::Rect;

ImageWallView::ImageWallView(const Rect& frame, std::int32_t position)
    : TitledImageView(frame, position) {}

// Withdraws the tile from the image manager under the address it was registered with. A tile that
// was filled from its local copy, or had no address, made no request and skips this.
ImageWallView::~ImageWallView() {
    if (!requestedURL.empty())
        tpvlib::TpvImageManager::instance().removeDelegate(this, requestedURL);
}

// The loading can't move into the constructor: initWithParam calls sharedAs, which needs the tile
// to be owned by a shared_ptr already.
std::shared_ptr<ImageWallView> ImageWallView::initNeedBottomTitle(const Rect& frame,
                                                                  const std::string& url,
                                                                  bool showTitle,
                                                                  const std::string& background) {
    auto tile = std::make_shared<ImageWallView>(frame, TitleBottom);
    tile->initWithParam(url, background);
    if (showTitle) tile->AddTitleLabels();
    return tile;
}

std::shared_ptr<ImageWallView> ImageWallView::initNeedLeftTitle(const Rect& frame,
                                                                const std::string& url,
                                                                bool showTitle,
                                                                const std::string& background) {
    auto tile = std::make_shared<ImageWallView>(frame, TitleLeft);
    tile->initWithParam(url, background);
    if (showTitle) tile->AddTitleLabels();
    return tile;
}

std::shared_ptr<ImageWallView> ImageWallView::initWithoutTitle(const Rect& frame,
                                                               const std::string& url,
                                                               const std::string& background) {
    auto tile = std::make_shared<ImageWallView>(frame, TitleBottom);
    tile->initWithParam(url, background);
    return tile;
}

// An empty result means "no local copy possible": drawImageView then goes to the network and
// saveDisplayedImage writes nothing.
std::string ImageWallView::localCopyPath(const std::string& url) {
    if (url.empty()) return {};
    auto name = CommonMethod::convertURLToLocal(platform::Value(url), std::string());
    if (!name || name->empty()) return {};
    return CommonMethod::getLocalImageFolder() + "/" + *name;
}

void ImageWallView::initWithParam(const std::string& address, const std::string& background) {
    // Must be set before drawImageView, which looks for the file at this path.
    if (!address.empty()) localImageURL = localCopyPath(address);
    setUserInteractionEnabled(true);
    // The tile is its own displayer. The reference is weak, since a strong one to itself would
    // keep the tile alive for good.
    imageDisplayerDelegate = sharedAs<ImageWallView>();
    drawImageView(address);
    if (auto pattern = platform::ui::imageNamed(background))
        setBackgroundColor(platform::ui::UIColor::pattern(pattern));
}

void ImageWallView::drawImageView(const std::string& address) {
    if (address.empty()) {
        setImage(nullptr);
        return;
    }
    if (!localImageURL.empty() && CommonMethod::isExist(localImageURL)) {
        fetchImageFromLocal(localImageURL);
        return;
    }
    fetchImage(address, true);
}

void ImageWallView::fetchImageFromLocal(const std::string& path) {
    if (auto image = platform::graphics::ImageIO::decodeFile(path, 1)) showCropped(image, false);
}

void ImageWallView::fetchImage(const std::string& address, bool forceNew) {
    if (auto displayer = imageDisplayerDelegate.lock()) displayer->registerImageUrl(address);
    // Remembered for the destructor, which needs the same address to cancel the registration.
    requestedURL = address;
    tpvlib::TpvImageManager::instance().fetchImage(address, sharedAs<ImageWallView>(), forceNew);
}

// A null picture leaves both the tile and the local copy as they are. The picture is saved as it
// was received, so a later tile does its own cropping for its own frame.
void ImageWallView::imageFetchDone(const platform::graphics::ImagePtr& image, const std::string&) {
    if (!image) return;
    showCropped(image, true);
    saveDisplayedImage(image);
}

void ImageWallView::imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                             const std::string&) {
    if (image) showCropped(image, false);
}

void ImageWallView::registerImageUrl(const std::string&) {}

void ImageWallView::saveDisplayedImage(const platform::graphics::ImagePtr& image) {
    if (!image || localImageURL.empty()) return;
    std::error_code error;
    // This overload reports failure through error instead of throwing, so a folder that can't be
    // made doesn't break out of the fetch callback. A folder that already exists is no error.
    std::filesystem::create_directories(std::filesystem::path(localImageURL).parent_path(), error);
    CommonMethod::writeImage(image, localImageURL);
}

bool ImageWallView::currentUrlMatchCell(const std::string&) const { return true; }

}  // namespace application
