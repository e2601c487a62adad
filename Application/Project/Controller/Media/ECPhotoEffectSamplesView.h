#pragma once
// ECPhotoEffectSamplesView: the strip of effect samples the photo overlay slides in above its
// toolbar once a photo is there. It shows the photo three times as 50-point thumbnails,
// unchanged, in grayscale and in sepia, each named below; tapping a sample frames it and hands
// the full-size photo with that effect to the target. All three full-size photos are made when
// the strip is made, so a tap only swaps pictures.
//
// The target is not owned: a tap sends nothing once it has gone (or when no target or action
// was given) but still moves the frame. Main thread only; create with create().

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

namespace platform::ui {
class UIButton;
class UIScrollView;
}  // namespace platform::ui

namespace application {

class ECPhotoEffectSamplesView : public platform::ui::UIView {
  public:
    using Action = std::function<void(const platform::ui::UIImagePtr& photo)>;

    static constexpr double kStripHeight = 70;
    static constexpr double kSampleSide = 50;
    static constexpr double kFirstSampleX = 42.5;
    static constexpr double kSampleStep = 92.5;
    static constexpr double kFrameWidth = 5;
    // Sample number = effect type = button tag = key of effectedPhotos.
    static constexpr int kSampleCount = 3;

    explicit ECPhotoEffectSamplesView(const platform::ui::Rect& frame);
    ~ECPhotoEffectSamplesView() override;
    // initWithFrame:originalImage:target:action:
    static std::shared_ptr<ECPhotoEffectSamplesView> create(const platform::ui::Rect& frame,
                                                            const platform::ui::UIImagePtr& photo,
                                                            std::weak_ptr<const void> target,
                                                            Action action);

    // The buttons' action.
    void selectEffectedPhoto(platform::ui::UIButton& button);

    const std::map<int, platform::ui::UIImagePtr>& effectedPhotos() const {
        return effectedPhotos_;
    }
    const std::vector<std::shared_ptr<platform::ui::UIButton>>& buttons() const { return buttons_; }
    const std::shared_ptr<platform::ui::UIScrollView>& samplesContainer() const {
        return samplesContainer_;
    }
    // The sample that carries the selection frame (-1 for none).
    int selectedSample() const;

  private:
    void build(const platform::ui::UIImagePtr& photo);

    std::weak_ptr<const void> target_;
    bool hasTarget_ = false;
    Action action_;
    std::shared_ptr<platform::ui::UIScrollView> samplesContainer_;
    std::map<int, platform::ui::UIImagePtr> effectedPhotos_;
    std::vector<std::shared_ptr<platform::ui::UIButton>> buttons_;
};

}  // namespace application
