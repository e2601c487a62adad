#include "Application/Block/FrameworkElements/Widgets/QCheckBox.h"

#include "platform/uikit/UIImageNamed.h"

using namespace platform::ui;

namespace application {

QCheckBox::QCheckBox() { setExclusiveTouch(true); }

std::shared_ptr<QCheckBox> QCheckBox::create(std::weak_ptr<QCheckBoxDelegate> delegate) {
    auto box = std::make_shared<QCheckBox>();
    // Set once the box is owned: the picture's view can only join a view that is.
    box->setImage(imageNamed(kUncheckedPicture), UIControlStateNormal);
    box->setImage(imageNamed(kCheckedPicture), UIControlStateSelected);
    box->setDelegate(std::move(delegate));
    std::weak_ptr<QCheckBox> weak = box;
    box->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->checkboxBtnChecked();
        },
        UIControlEventTouchUpInside);
    return box;
}

void QCheckBox::tell() {
    if (auto d = delegate()) d->didSelectedCheckBox(*this, checked_);
}

void QCheckBox::checkboxBtnChecked() {
    setSelected(!isSelected());
    checked_ = isSelected();
    tell();
}

void QCheckBox::setChecked(bool checked) {
    if (checked == checked_) return;
    checked_ = checked;
    setSelected(checked);
    tell();
}

void QCheckBox::updateStatus(bool enabled, bool selected) {
    setEnabled(enabled);
    setImage(imageNamed(selected ? kCheckedPicture : kUncheckedPicture), UIControlStateNormal);
}

Rect QCheckBox::imageRectForContentRect(const Rect& contentRect) const {
    return Rect(0, (contentRect.size.height - kPictureSide) / 2, kPictureSide, kPictureSide);
}

Rect QCheckBox::titleRectForContentRect(const Rect& contentRect) const {
    return Rect(kTitleLeft, 0, contentRect.size.width - kTitleLeft, contentRect.size.height);
}

}  // namespace application
