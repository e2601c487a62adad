#pragma once
// PmImageView: an image view that shows a default app picture and replaces it with a picture
// downloaded by URL into the local image folder (once there, later views show it at once).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Application/Project/Utils/DownloadRequestDelegate.h"
#include "platform/uikit/UIImageView.h"

namespace application {

class PmImageView : public platform::ui::UIImageView, public DownloadRequestDelegate {
  public:
    using UIImageView::UIImageView;
    // initWithFrame:defaultImage: (an app picture's name).
    static std::shared_ptr<PmImageView> create(const platform::ui::Rect& frame,
                                               const std::string& defaultImage);

    // The local path of the picture; empty until a URL is given.
    const std::string& downloadFile() const { return downloadFile_; }
    void setDownloadFile(std::string path) { downloadFile_ = std::move(path); }

    // No URL (a null reply value) changes nothing.
    void updateImage(const std::optional<std::string>& url);
    void updateImage(const std::optional<std::string>& url, std::string_view id);
    // Shows the picture of downloadFile (none when it cannot be read).
    void updateImage();

    void requestFinished(const std::string& localPath) override;

  private:
    std::string downloadFile_;
};

}  // namespace application
