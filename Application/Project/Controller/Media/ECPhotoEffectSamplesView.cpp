/*
 * Builds a row of tappable thumbnails, each a cut-out of a full-size photo prepared in advance,
 * and passes the chosen full-size photo to a callback. One index links everything: the effect
 * type, the title key, the button tag and the map key are the same number. The selection is not
 * stored separately; the border on a button is the only record, written by frameSample and read
 * back by selectedSample. Construction has to go through create, since build needs the object to
 * be under shared ownership already.
 */
#include "Application/Project/Controller/Media/ECPhotoEffectSamplesView.h"

#include "Application/Project/Utils/CommonUtils.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvTextPool;

namespace {

// Indexed by effect type, so the order must match the types passed to effectedImageWithType.
// Raising kSampleCount without adding a key here would leave a null title key.
const char* const kTitleKeys[ECPhotoEffectSamplesView::kSampleCount] = {
    "normalTitle", "inkWellTitle", "classicTitle"};

// The accent blue of the app's own controls.
UIColor accentBlue() { return UIColor(0.2118, 0.4706, 0.7098, 1); }

// The border doubles as the selection state: selectedSample looks for a width above zero.
void frameSample(UIButton& button) {
    button.layer().setBorderWidth(ECPhotoEffectSamplesView::kFrameWidth);
    button.layer().setBorderColor(accentBlue());
}

}  // namespace

ECPhotoEffectSamplesView::ECPhotoEffectSamplesView(const Rect& frame) : UIView(frame) {}

ECPhotoEffectSamplesView::~ECPhotoEffectSamplesView() {
    effectedPhotos_.clear();
    buttons_.clear();
}

std::shared_ptr<ECPhotoEffectSamplesView> ECPhotoEffectSamplesView::create(
    const Rect& frame, const UIImagePtr& photo, std::weak_ptr<const void> target, Action action) {
    auto palette = std::make_shared<ECPhotoEffectSamplesView>(frame);
    palette->target_ = target;
    // A target that was never given differs from one that has gone away.
    palette->hasTarget_ = target.lock() != nullptr;
    palette->action_ = std::move(action);
    palette->build(photo);
    return palette;
}

void ECPhotoEffectSamplesView::build(const UIImagePtr& photo) {
    const double W = bounds().size.width;
    setBackgroundColor(UIColor(0, 0, 0, 0.6));
    for (int type = 0; type < kSampleCount; ++type)
        effectedPhotos_[type] = CommonUtils::effectedImageWithType(type, photo);

    // The strip is always 70 high: the overlay makes the palette flat and then opens it.
    samplesContainer_ = std::make_shared<UIScrollView>(Rect(0, 0, W, kStripHeight));
    samplesContainer_->setBackgroundColor(UIColor::clear());
    samplesContainer_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    samplesContainer_->setCanCancelContentTouches(false);
    samplesContainer_->setClipsToBounds(true);
    // Scrolling is off, so the samples have to fit the width as laid out. The last one ends at
    // 277.5 points.
    samplesContainer_->setScrollEnabled(false);
    samplesContainer_->setShowsHorizontalScrollIndicator(false);
    samplesContainer_->setShowsVerticalScrollIndicator(false);
    addSubview(samplesContainer_);

    // The strip owns the buttons and the buttons own their closures, so a strong capture would
    // keep the strip alive for good.
    std::weak_ptr<ECPhotoEffectSamplesView> weak = sharedAs<ECPhotoEffectSamplesView>();
    for (int i = 0; i < static_cast<int>(effectedPhotos_.size()); ++i) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTag(i);
        button->setShowsTouchWhenHighlighted(true);
        // The samples start at x 42.5, 135 and 227.5, which leaves 42.5 points between neighbours.
        // Each button spans y 5 to 55 and its label 55 to 70, together reaching the bottom of the
        // 70-point strip.
        button->setFrame(Rect(kFirstSampleX + kSampleStep * i, 5, kSampleSide, kSampleSide));
        button->addTarget(
            weak,
            [weak](UIControl& sender) {
                auto self = weak.lock();
                if (auto* b = dynamic_cast<UIButton*>(&sender); self && b)
                    self->selectEffectedPhoto(*b);
            },
            UIControlEventTouchUpInside);
        button->setBackgroundColor(UIColor::clear());
        button->layer().setCornerRadius(6);
        button->setClipsToBounds(true);
        // Sample 0 starts out framed without the action being called, so the target is not told
        // about the initial choice.
        if (i == 0) frameSample(*button);

        auto label = tpvlib::TpvLabel::create(Rect(button->frame().origin.x, 55, kSampleSide, 15),
                                              UIColor::whiteColor(), UIColor::clear(),
                                              tpvlib::TpvCommonUtils::boldFontWithSize(11));
        label->setTextAlignment(TextAlignment::Center);
        label->setText(TpvTextPool::textForKey(kTitleKeys[i]));

        // Only the thumbnail is cut down; the map keeps the full-size photo for the tap.
        button->setImage(CommonUtils::cutPartImage(effectedPhotos_[i], kSampleSide, kSampleSide),
                         UIControlStateNormal);
        samplesContainer_->addSubview(button);
        samplesContainer_->addSubview(label);
        buttons_.push_back(button);
    }
}

void ECPhotoEffectSamplesView::selectEffectedPhoto(UIButton& button) {
    // The old frames are cleared before the new one is drawn. The loop covers the tapped button
    // too, so the reverse order would wipe out its frame.
    UIView::animateWithDuration(0.2, [this] {
        for (auto& b : buttons_) {
            b->layer().setBorderWidth(0);
            b->layer().setBorderColor(UIColor::clear());
        }
    });
    frameSample(button);
    if (!hasTarget_ || !action_ || !target_.lock()) return;
    // find is used and not the index operator, which would insert an empty photo for an unknown
    // tag.
    auto found = effectedPhotos_.find(static_cast<int>(button.tag()));
    if (found == effectedPhotos_.end()) return;
    // Keep the strip alive through the call: the target may let go of it.
    auto keep = shared_from_this();
    // The action gets a reference into the map, so the entry must outlive the call.
    action_(found->second);
}

// Returns the tag of the first framed button: 0 right after create, and later the last one tapped.
int ECPhotoEffectSamplesView::selectedSample() const {
    for (auto& b : buttons_) {
        if (b->layer().borderWidth() > 0) return static_cast<int>(b->tag());
    }
    return -1;
}

}  // namespace application
