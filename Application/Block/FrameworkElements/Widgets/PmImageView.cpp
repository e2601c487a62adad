#include "Application/Block/FrameworkElements/Widgets/PmImageView.h"

#include "Application/Project/Utils/CommonMethod.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UIImageNamed.h"

using namespace platform::ui;

namespace application {

std::shared_ptr<PmImageView> PmImageView::create(const Rect& frame,
                                                 const std::string& defaultImage) {
    auto view = std::make_shared<PmImageView>(frame);
    view->setImage(imageNamed(defaultImage));
    return view;
}

void PmImageView::updateImage(const platform::Value& url) { updateImage(url, ""); }

void PmImageView::updateImage(const platform::Value& url, const std::string& id) {
    auto path = CommonMethod::getLocalDownloadFileName(url, id);
    if (!path) return;
    downloadFile_ = *path;
    auto self = std::static_pointer_cast<PmImageView>(shared_from_this());
    std::weak_ptr<PmImageView> weak = self;
    CommonMethod::loadImageWithURL(url.stringValue(),
                                   std::weak_ptr<platform::FileDownloadDelegate>(self),
                                   downloadFile_, [weak] {
                                       if (auto view = weak.lock()) view->updateImage();
                                   });
}

void PmImageView::updateImage() {
    if (downloadFile_.empty()) return;
    setImage(platform::graphics::ImageIO::decodeFile(downloadFile_));
}

void PmImageView::requestFinished(platform::FileDownload&) {
    platform::log("download finished!");
    updateImage();
}

void PmImageView::requestFailed(platform::FileDownload& download, const std::string& reason) {
    platform::log("Picture download to " + download.destination().string() + " failed: " + reason);
}

}  // namespace application
