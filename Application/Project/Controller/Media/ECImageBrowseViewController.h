#pragma once
// ECImageBrowseViewController: one picture full screen on black, handed over in memory or
// fetched by URL through the shared image cache. The picture is placed by the device's and the
// picture's orientation and its size, can be pinch-zoomed between the fit scale and 4.0 (and is
// re-centred after each zoom), may carry a caption along the bottom, and can be saved to the
// photo album. The navigation bar holds Back (cancels the screen's picture loads and dismisses
// the browser) and Save.
//
// Save writes only a picture the screen holds, and the banner tells the album's real answer
// (saved, or refused); with no picture Save is disabled and writes nothing.
//
// Openers make it the root of a new TpvNavigationController and present that modally. Main
// thread only; create with one of the create functions.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScrollView.h"
#include "tpvlib/Controllers/TpvRootViewController.h"
#include "tpvlib/Utilities/Image/TpvImageFetcherDelegate.h"

namespace platform::ui {
class UIImageView;
class UITapGestureRecognizer;
}  // namespace platform::ui
namespace tpvlib {
class TpvLabel;
}

namespace application {

class ECImageBrowseViewController : public tpvlib::TpvRootViewController,
                                    public platform::ui::UIScrollViewDelegate,
                                    public platform::ui::UIGestureRecognizerDelegate,
                                    public tpvlib::TpvImageFetcherDelegate {
  public:
    static constexpr double kMaximumZoomScale = 4.0;
    static constexpr double kZoomNudge = 0.01;
    static constexpr double kTopShift = 24.5;
    static constexpr double kCaptionWidth = 300.0;

    ECImageBrowseViewController();
    ~ECImageBrowseViewController() override;
    // initWithImage:
    static std::shared_ptr<ECImageBrowseViewController> createWithImage(
        platform::ui::UIImagePtr image);
    // initWithImageUrl: and initWithImageUrl:imageCaption:
    static std::shared_ptr<ECImageBrowseViewController> createWithImageUrl(
        const std::string& url, const std::optional<std::string>& caption = std::nullopt);
    // The picture at the address full screen over the screen (in a navigation controller of
    // its own, presented by the screen's navigation controller when it has one), titled
    // "bigPicTitle".
    static void presentOver(platform::ui::UIViewController& screen, const std::string& url);

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::UIInterfaceOrientation) override {
        return true;
    }
    void didRotateFromInterfaceOrientation(platform::ui::UIInterfaceOrientation from);

    // ---- Picture ----
    void fetchImage(const std::string& url, bool forceNew);
    void setImageToView();
    void initScrollView();
    void setImgViewZoonScale();
    void arrangeImageView();
    // 1 both landscape, 2 both portrait, 0 one of each (device, picture).
    int currentSameOrientation() const;
    bool imageOrientationIsLandscape() const;

    // Where a picture of w x h points goes on a W x H view (the placement rules, the top shift
    // included).
    static platform::ui::Rect placePicture(int relation, bool deviceLandscape, double W, double H,
                                           double w, double h);
    // Whether a picture of width x height points is big on a view of the given size: with the
    // device and the picture alike (relation 1 or 2) when it exceeds the view either way,
    // otherwise when it exceeds the view along the device's width (portrait) or height.
    static bool imageIsBigWithSameOrientation(int relation, double width, double height,
                                              platform::ui::Size view);
    static bool imageIsBigWithDifferentOrientation(double width, double height,
                                                   platform::ui::Size view, bool deviceLandscape);
    // After a zoom, whatever the orientations: only a picture exceeding the view both ways.
    static bool imageIsBigWithSameOrientationForZoom(int relation, double width, double height,
                                                     platform::ui::Size view);
    static bool imageIsBigWithDifferentOrientationForZoom(double width, double height,
                                                          platform::ui::Size view);

    // ---- Caption, bar, save ----
    void initCaptionLabeIfNecessary();
    void arrangeCaptionLabelIfNecessary();
    void setNavigationBarBlackTranslucentStyle();
    void saveImage();
    void back() override;
    void initOneTapRecoginzer();
    void oneTapHandle();
    void updateLatestBrowsedPhoto(const std::shared_ptr<void>&) {}

    // ---- Image cache ----
    void imageFetchDone(const platform::graphics::ImagePtr& image, const std::string& url) override;
    void imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                  const std::string& url) override;
    bool implementsImageFetchStarted() const override { return true; }
    void imageFetchStarted(const std::string& url) override;
    bool implementsImageFetchFailed() const override { return true; }
    void imageFetchFailed(const std::optional<platform::URLError>& error,
                          const std::string& url) override;

    // ---- Scroll view, gestures ----
    std::shared_ptr<platform::ui::UIView> viewForZoomingInScrollView(
        platform::ui::UIScrollView&) override;
    void scrollViewDidEndZooming(platform::ui::UIScrollView& scrollView, platform::ui::UIView* view,
                                 double scale) override;
    bool gestureRecognizerShouldReceiveTouch(platform::ui::UIGestureRecognizer&,
                                             platform::ui::UITouch&) override {
        return true;
    }

    std::shared_ptr<platform::ui::UIImageView> imageView;
    std::shared_ptr<platform::ui::UIScrollView> imgScrollView;
    double initialZoom = 0;
    platform::ui::UIImagePtr image;
    bool isHidden = false;
    std::shared_ptr<platform::ui::UITapGestureRecognizer> oneTapRecoginzer;
    std::string imageUrl;
    std::string imageCaption;
    std::shared_ptr<tpvlib::TpvLabel> captionLabel;

  private:
    void showFetchedImage(const platform::graphics::ImagePtr& picture);
    void updateSaveButton();
};

}  // namespace application
