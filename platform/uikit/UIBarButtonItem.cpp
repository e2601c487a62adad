#include "platform/uikit/UIBarButtonItem.h"

#include "platform/services/Device.h"

namespace platform::ui {

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withTitle(std::string title,
                                                            UIBarButtonItemStyle style,
                                                            std::weak_ptr<const void> target,
                                                            Action action) {
    auto item = std::make_shared<UIBarButtonItem>();
    item->setTitle(std::move(title));
    item->style_ = style;
    item->setTarget(std::move(target), std::move(action));
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withImage(UIImagePtr image,
                                                            UIBarButtonItemStyle style,
                                                            std::weak_ptr<const void> target,
                                                            Action action) {
    auto item = std::make_shared<UIBarButtonItem>();
    item->setImage(std::move(image));
    item->style_ = style;
    item->setTarget(std::move(target), std::move(action));
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withSystemItem(UIBarButtonSystemItem system,
                                                                 std::weak_ptr<const void> target,
                                                                 Action action) {
    auto item = std::make_shared<UIBarButtonItem>();
    item->systemItem_ = system;
    if (system == UIBarButtonSystemItem::Done) item->style_ = UIBarButtonItemStyle::Done;
    item->setTarget(std::move(target), std::move(action));
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withCustomView(std::shared_ptr<UIView> view) {
    auto item = std::make_shared<UIBarButtonItem>();
    item->customView_ = std::move(view);
    return item;
}

void UIBarButtonItem::performAction() {
    if (!isEnabled() || !action_) return;
    if (hasTarget_ && target_.expired()) return;
    auto keep = target_.lock();
    auto self = weak_from_this().lock();
    auto action = action_;
    action(*this);
}

std::string UIBarButtonItem::displayTitle() const {
    if (!title().empty() || !systemItem_) return title();
    switch (*systemItem_) {
        case UIBarButtonSystemItem::Done:
            return Device::localized("Done", "完成");
        case UIBarButtonSystemItem::Cancel:
            return Device::localized("Cancel", "取消");
        case UIBarButtonSystemItem::Edit:
            return Device::localized("Edit", "编辑");
        case UIBarButtonSystemItem::Save:
            return Device::localized("Save", "存储");
        case UIBarButtonSystemItem::Undo:
            return Device::localized("Undo", "撤销");
        case UIBarButtonSystemItem::Redo:
            return Device::localized("Redo", "重做");
        default:
            return {};
    }
}

}  // namespace platform::ui
