#include "platform/uikit/UIImagePickerController.h"

namespace platform::ui {

namespace {
bool gCamera = false;
UIImagePickerController::Chooser& chooser() {
    static UIImagePickerController::Chooser c;
    return c;
}
}  // namespace

UIImagePickerController::UIImagePickerController() = default;
UIImagePickerController::~UIImagePickerController() = default;

std::shared_ptr<UIImagePickerController> UIImagePickerController::create() {
    return std::make_shared<UIImagePickerController>();
}

bool UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType type) {
    return type != UIImagePickerControllerSourceType::Camera || gCamera;
}

void UIImagePickerController::setCameraAvailable(bool available) { gCamera = available; }

void UIImagePickerController::setChooser(Chooser c) { chooser() = std::move(c); }

void UIImagePickerController::viewDidAppear(bool animated) {
    UINavigationController::viewDidAppear(animated);
    if (choosing_ || sourceType_ == UIImagePickerControllerSourceType::Camera) return;
    if (!chooser()) return;
    auto self = std::static_pointer_cast<UIImagePickerController>(shared_from_this());
    choosing_ = true;
    chooser()(self);
}

void UIImagePickerController::pick(UIImagePtr image, std::string referenceURL) {
    choosing_ = false;
    UIImagePickerMediaInfo info;
    info.originalImage = image;
    if (allowsEditing_) info.editedImage = image;
    info.referenceURL = std::move(referenceURL);
    // The delegate usually dismisses the picker; keep it alive through the call.
    auto keep = shared_from_this();
    if (auto d = delegate()) d->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
}

void UIImagePickerController::cancel() {
    choosing_ = false;
    auto keep = shared_from_this();
    if (auto d = delegate()) d->imagePickerControllerDidCancel(*this);
}

}  // namespace platform::ui
