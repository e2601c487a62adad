#pragma once
// ImageViewer: the full-screen image viewer that a screen opens on a strip of pictures. The
// opening screen is its data source: it says how many pictures there are, the address of each
// and, optionally, a stand-in picture to show while one loads. The viewer shows them on black,
// one per page, starting at the page it is given, and the member swipes from page to page
// through all of them; each picture comes through the shared image cache when its page or a
// neighbour of it is shown; one that failed to come is asked for again the next time its page
// or a neighbour is shown. Back (in its own navigation bar) cancels the pending loads and
// closes the viewer.
//
// The data source is not owned: a viewer whose source went away shows what it has. Main thread
// only; open with presentOver().

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScrollView.h"
#include "tpvlib/Controllers/TpvRootViewController.h"
#include "tpvlib/Utilities/Image/TpvImageFetcherDelegate.h"

namespace platform::ui {
class UIImageView;
}

namespace application {

class ImageViewerDataSource {
  public:
    virtual ~ImageViewerDataSource() = default;
    // numberImagesForImageViewer:
    virtual std::size_t numberImagesForImageViewer() const = 0;
    // imageURLAtIndex:imageViewer: — the picture's address; empty for none.
    virtual std::string imageURLAtIndex(std::size_t index) const = 0;
    // imageDefaultAtIndex:imageViewer: — shown until the picture has come; none by default.
    virtual platform::ui::UIImagePtr imageDefaultAtIndex(std::size_t) const { return nullptr; }
};

class ImageViewer : public tpvlib::TpvRootViewController,
                    public platform::ui::UIScrollViewDelegate,
                    public tpvlib::TpvImageFetcherDelegate {
  public:
    ImageViewer(std::weak_ptr<ImageViewerDataSource> dataSource, std::size_t initialIndex);
    ~ImageViewer() override;

    // The viewer over the screen, in a navigation controller of its own (presented by the
    // screen's navigation controller when it has one), titled "bigPicTitle", at initialIndex
    // (the last picture when the index lies past the end).
    static std::shared_ptr<ImageViewer> presentOver(platform::ui::UIViewController& screen,
                                                    std::weak_ptr<ImageViewerDataSource> dataSource,
                                                    std::size_t initialIndex);

    void viewDidLoad() override;
    // The pages follow the view's size, the page in front staying in front.
    void viewDidLayoutSubviews() override;
    void back() override;

    void scrollViewDidEndDecelerating(platform::ui::UIScrollView& scrollView) override;

    void imageFetchDone(const platform::graphics::ImagePtr& image, const std::string& url) override;
    void imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                  const std::string& url) override;
    // A picture that did not come is asked for again when its page is shown again.
    bool implementsImageFetchFailed() const override { return true; }
    void imageFetchFailed(const std::optional<platform::URLError>& error,
                          const std::string& url) override;

    // The page in front, 0-based.
    std::size_t currentPageIndex = 0;
    std::shared_ptr<platform::ui::UIScrollView> scrollView;
    // One image view per picture, in the data source's order, and the addresses they show.
    std::vector<std::shared_ptr<platform::ui::UIImageView>> pages;
    std::vector<std::string> imageURLs;

  private:
    void layoutPages();
    void loadAround(std::size_t index);
    void loadPage(std::size_t index);
    void showImage(const platform::graphics::ImagePtr& image, const std::string& url);

    std::weak_ptr<ImageViewerDataSource> dataSource_;
    std::vector<bool> asked_;
    std::optional<platform::ui::Size> laidOut_;
};

}  // namespace application
