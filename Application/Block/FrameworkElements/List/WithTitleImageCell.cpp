#include "Application/Block/FrameworkElements/List/WithTitleImageCell.h"

#include "platform/uikit/UIImageView.h"

namespace application {

using namespace platform::ui;

WithTitleImageCell::WithTitleImageCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : ConfigurableTextCell(style, std::move(reuseIdentifier)),
      titleImage_(std::make_shared<UIImageView>()) {
    titleImage_->setBackgroundColor(UIColor::clear());
}

void WithTitleImageCell::didCreate() {
    ConfigurableTextCell::didCreate();
    contentView()->addSubview(titleImage_);
}

void WithTitleImageCell::drawWithTitleImageCellWithTitle(
    const std::string& title, const std::string& subTitle, const std::string& content,
    const UIImagePtr& image, int contentLineBreakMode, double cellHeight, bool clickable) {
    drawCellWithTitle(title, subTitle, content, contentLineBreakMode, cellHeight, clickable, true);
    titleImage_->setImage(image);
    titleImage_->setFrame(Rect(10, 5, 24, 24));
}

}  // namespace application
