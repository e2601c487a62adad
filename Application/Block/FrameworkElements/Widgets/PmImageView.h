#pragma once
// PmImageView: an image view that shows a default app picture and replaces it with a picture
// downloaded by URL into the local image folder (once there, later views show it at once).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/FileDownload.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIImageView.h"

namespace application {

class PmImageView : public platform::ui::UIImageView, public platform::FileDownloadDelegate {
  public:
    using UIImageView::UIImageView;
    // initWithFrame:defaultImage: (an app picture's name).
    static std::shared_ptr<PmImageView> create(const platform::ui::Rect& frame,
                                               const std::string& defaultImage);

    // The local path of the picture; empty until a URL is given.
    const std::string& downloadFile() const { return downloadFile_; }
    void setDownloadFile(std::string path) { downloadFile_ = std::move(path); }

    // A URL that is not a text (a null reply value) or is the empty text changes nothing.
    void updateImage(const platform::Value& url);
    void updateImage(const platform::Value& url, const std::string& id);
    // Shows the picture of downloadFile (none when it cannot be read).
    void updateImage();

    void requestFinished(platform::FileDownload& download) override;
    // The default picture stays; a partial file is kept for the next attempt.
    void requestFailed(platform::FileDownload& download, const std::string& reason) override;

  private:
    std::string downloadFile_;
};

}  // namespace application
