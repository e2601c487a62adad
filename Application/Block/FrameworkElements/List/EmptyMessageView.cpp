#include "Application/Block/FrameworkElements/List/EmptyMessageView.h"

#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;

EmptyMessageView::EmptyMessageView(const Rect& frame) : UIView(frame) {
    double W = frame.size.width, H = frame.size.height;
    setBackgroundColor(UIColor::fromRGB8(225, 229, 231));

    auto image = imageNamed("emptyMsg.png");
    Size imageSize = image ? image->size() : Size();
    imageView_ = std::make_shared<UIImageView>(image);
    imageView_->setBackgroundColor(UIColor::clear());
    imageView_->setFrame(Rect((W - imageSize.width) / 2, (H - imageSize.height) / 3,
                              imageSize.width, imageSize.height));

    messageLabel_ =
        tpvlib::TpvLabel::create(Rect(), UIColor::fromRGB8(98, 87, 87), UIColor::clear(),
                                 TpvCommonUtils::boldFontWithSize(25));
    messageLabel_->setTextAlignment(TextAlignment::Center);
    messageLabel_->setNumberOfLines(0);
    std::string text = tpvlib::TpvTextPool::textForKey("emptyListMsg");
    messageLabel_->setText(text);
    Size textSize = TpvCommonUtils::sizeForText(text, messageLabel_->font(), {W - 20, H / 2},
                                                LineBreakMode::WordWrap);
    Rect imageFrame = imageView_->frame();
    messageLabel_->setFrame(Rect((W - textSize.width) / 2,
                                 imageFrame.origin.y + imageFrame.size.height + 20, textSize.width,
                                 textSize.height));
}

std::shared_ptr<EmptyMessageView> EmptyMessageView::create(const Rect& frame) {
    auto view = std::make_shared<EmptyMessageView>(frame);
    // Subviews can only join a view that is already owned.
    view->addSubview(view->imageView_);
    view->addSubview(view->messageLabel_);
    return view;
}

}  // namespace application
