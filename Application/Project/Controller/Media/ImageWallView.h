#pragma once
// ImageWallView: one tile of the image wall: a picture loaded from its local copy under
// Documents/image when there is one, otherwise from the network through the shared image
// cache (bypassing the cache's copies), faded in and then saved as the local copy, so that
// each picture is downloaded once per device. Until a picture arrives, and for good when it
// never does, the tile shows the wall's background pattern. Main thread only; create with
// one of the static makers.

#include <memory>
#include <optional>
#include <string>

#include "Application/Project/Controller/Media/TitledImageView.h"
#include "tpvlib/Controllers/TpvImageDisplayerDelegate.h"
#include "tpvlib/Utilities/Image/TpvImageFetcherDelegate.h"

namespace application {

class ImageWallView : public TitledImageView,
                      public tpvlib::TpvImageFetcherDelegate,
                      public tpvlib::TpvImageDisplayerDelegate {
  public:
    static constexpr const char* kFadeKey = "imageTransition";

    ImageWallView(const platform::ui::Rect& frame, std::int32_t titlePosition);
    ~ImageWallView() override;

    // initNeedBottomTitleWithFrame:url:showTitle:backgroundImage:
    static std::shared_ptr<ImageWallView> initNeedBottomTitle(const platform::ui::Rect& frame,
                                                              const std::string& url,
                                                              bool showTitle,
                                                              const std::string& backgroundImage);
    // initNeedLeftTitleWithFrame:url:showTitle:backgroundImage:
    static std::shared_ptr<ImageWallView> initNeedLeftTitle(const platform::ui::Rect& frame,
                                                            const std::string& url, bool showTitle,
                                                            const std::string& backgroundImage);
    // initWithFrame:url:title:backgroundImage: (no title band; the title is not used).
    static std::shared_ptr<ImageWallView> initWithoutTitle(const platform::ui::Rect& frame,
                                                           const std::string& url,
                                                           const std::string& backgroundImage);

    void initWithParam(const std::string& url, const std::string& backgroundImage);
    void drawImageView(const std::string& url);
    void fetchImage(const std::string& url, bool forceNew);
    void fetchImageFromLocal(const std::string& path);
    // The local copy of a picture address: Documents/image/<address with "/", ":" and "."
    // made "_", then "_">; empty for an empty address.
    static std::string localCopyPath(const std::string& url);

    void imageFetchDone(const platform::graphics::ImagePtr& image, const std::string& url) override;
    void imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                  const std::string& url) override;
    void registerImageUrl(const std::string& url) override;
    void saveDisplayedImage(const platform::graphics::ImagePtr& image) override;
    bool currentUrlMatchCell(const std::string& url) const;

    std::string localImageURL;
    std::string url;
    std::string title;
    std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayerDelegate;
    // The address this tile asked for (what the image cache answers about).
    std::string requestedURL;
};

}  // namespace application
