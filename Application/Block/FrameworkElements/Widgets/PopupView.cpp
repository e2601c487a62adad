#include "Application/Block/FrameworkElements/Widgets/PopupView.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/UIWindow.h"

using namespace platform::ui;

namespace application {

namespace {

std::shared_ptr<UIWindow> firstWindow() {
    auto windows = UIApplication::sharedApplication().windows();
    return windows.empty() ? nullptr : windows.front();
}

}  // namespace

PopupView::~PopupView() {
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

std::shared_ptr<PopupView> PopupView::create(std::weak_ptr<const void> target,
                                             SelectionAction selectionAction) {
    auto window = firstWindow();
    Size size = window ? window->frame().size : Size{};
    auto popup = std::make_shared<PopupView>(Rect(0, 0, size.width, size.height));
    popup->hasTarget_ = !target.expired();
    popup->target_ = std::move(target);
    popup->selectionAction_ = std::move(selectionAction);
    return popup;
}

void PopupView::presentFromFrame(const Rect& frame, const OptionDic& optionDic,
                                 int currentSelectedIndex) {
    if (optionDic.empty()) return;
    auto window = firstWindow();
    const Size win = window ? window->frame().size : bounds().size;
    selectedIndex_ = currentSelectedIndex;
    height_ = optionDic.size() * kRowHeight;
    setBackgroundColor(UIColor(0, 0, 0, 0.5));

    const double x = frame.origin.x, y = frame.origin.y;
    const double w = frame.size.width, h = frame.size.height;
    displayAbove_ = y + h / 2 >= win.height / 2;
    if (displayAbove_) {
        arrowVertexY_ = y - kArrowGap;
        midY_ = arrowVertexY_ - kArrowHeight - height_ / 2;
    } else {
        arrowVertexY_ = y + h + kArrowGap;
        midY_ = arrowVertexY_ + kArrowHeight + height_ / 2;
    }
    displayLeft_ = x + w / 2 >= win.width / 2;
    if (displayLeft_) {
        arrowVertexX_ = x;
        midX_ = (win.width / 2 + x) / 2;
    } else {
        arrowVertexX_ = x + w;
        midX_ = (win.width / 2 + x + w) / 2;
    }
    calculateVertexCoordinate();

    setAlpha(0);
    arrangeOptionDic(optionDic);
    setNeedsDisplay();
    if (window) window->addSubview(std::static_pointer_cast<UIView>(shared_from_this()));
    displayPopupView();
}

void PopupView::calculateVertexCoordinate() {
    const double half = kBodyWidth / 2;
    topLeftPoint_ = {midX_ - half, midY_ - height_ / 2};
    topRightPoint_ = {midX_ + half, midY_ - height_ / 2};
    bottomLeftPoint_ = {midX_ - half, midY_ + height_ / 2};
    bottomRightPoint_ = {midX_ + half, midY_ + height_ / 2};
    const double baseY = displayAbove_ ? arrowVertexY_ - kArrowHeight : arrowVertexY_ + kArrowHeight;
    arrowBottomLeftPoint_ = {arrowVertexX_ - kArrowHalfBase, baseY};
    arrowBottomRightPoint_ = {arrowVertexX_ + kArrowHalfBase, baseY};
}

void PopupView::arrangeOptionDic(const OptionDic& optionDic) {
    optionDic_ = optionDic;
    height_ = optionDic_.size() * kRowHeight;
    // A list presented again keeps its first table frame.
    if (!tableView_) initTableView();
    tableView_->reloadData();
}

void PopupView::initTableView() {
    tableView_ = UITableView::create(
        Rect(topLeftPoint_.x + 1, topLeftPoint_.y + 1, kBodyWidth - 2, height_ - 2), UITableViewStyle::Plain);
    auto self = std::static_pointer_cast<PopupView>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    addSubview(tableView_);
}

void PopupView::displayPopupView() {
    std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(shared_from_this());
    UIView::animateWithDuration(kFadeDuration, [weak] {
        if (auto v = weak.lock()) v->setAlpha(1);
    });
}

void PopupView::hidePopupView() {
    std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(shared_from_this());
    UIView::animateWithDuration(
        kFadeDuration,
        [weak] {
            if (auto v = weak.lock()) v->setAlpha(0);
        },
        [weak](bool) {
            if (auto v = weak.lock()) v->removeFromSuperview();
        });
}

void PopupView::drawOutlineWithContext(platform::graphics::GraphicsContext& context) {
    context.beginPath();
    context.moveTo(topLeftPoint_.x, topLeftPoint_.y);
    context.addLineTo(arrowBottomLeftPoint_.x, arrowBottomLeftPoint_.y);
    context.addLineTo(arrowVertexX_, arrowVertexY_);
    context.addLineTo(arrowBottomRightPoint_.x, arrowBottomRightPoint_.y);
    context.addLineTo(topRightPoint_.x, topRightPoint_.y);
    context.addLineTo(bottomRightPoint_.x, bottomRightPoint_.y);
    context.addLineTo(bottomLeftPoint_.x, bottomLeftPoint_.y);
    context.addLineTo(topLeftPoint_.x, topLeftPoint_.y);
    context.closePath();
}

void PopupView::drawRect(const Rect&) {
    auto* context = platform::graphics::GraphicsContext::current();
    if (!context || optionDic_.empty()) return;
    context->saveState();
    drawOutlineWithContext(*context);
    context->setShadow(Size{0, 3}, 5, UIColor(0, 0, 0, 1.0 / 3));
    context->setFillColor(UIColor::whiteColor());
    context->fillPath();
    context->restoreState();
}

void PopupView::touchesEnded(const UITouchList& touches, const UIEvent&) {
    if (!tableView_ || touches.empty()) return;
    Point p = touches.front()->locationInView(tableView_.get());
    if (!tableView_->pointInside(p, nullptr)) hidePopupView();
}

int PopupView::tableViewNumberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(optionDic_.size());
}

std::shared_ptr<UITableViewCell> PopupView::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = UITableViewCell::create(UITableViewCellStyle::Default, kCellIdentifier);
        cell->setAccessoryType(UITableViewCellAccessoryType::None);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        cell->textLabel()->setFont(UIFont::boldSystemFont(15));
    }
    const int row = indexPath.row;
    auto text = optionDic_.find(row);
    cell->textLabel()->setText(text == optionDic_.end() ? std::string() : text->second);
    if (row == selectedIndex_) {
        cell->textLabel()->setTextColor(UIColor::fromRGB8(54, 120, 181));
        auto tick = std::make_shared<UIImageView>(Rect(0, 0, 18, 13));
        tick->setAccessibilityIdentifier(kTickImage);
        tick->setImage(imageNamed(kTickImage));
        cell->setAccessoryView(tick);
    } else {
        cell->textLabel()->setTextColor(UIColor::fromRGB8(130, 130, 140));
        cell->setAccessoryView(nullptr);
    }
    return cell;
}

void PopupView::tableViewDidSelectRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
    selectedIndex_ = indexPath.row;
    if (hasTarget_ && selectionAction_ && target_.lock()) {
        selectionAction_(platform::Value(indexPath.row));
    }
    hidePopupView();
}

}  // namespace application
