#pragma once
// WithTitleImageCell: the standard list row with a small picture before its title.
// Made with BaseTextBoardCell::make<WithTitleImageCell>().

#include "Application/Block/FrameworkElements/List/ConfigurableTextCell.h"
#include "platform/uikit/UIImage.h"

namespace platform::ui {
class UIImageView;
}

namespace application {

class WithTitleImageCell : public ConfigurableTextCell {
  public:
    explicit WithTitleImageCell(
        platform::ui::UITableViewCellStyle style = platform::ui::UITableViewCellStyle::Default,
        std::string reuseIdentifier = {});

    // The texts laid out with room for the picture, which shows at (10, 5, 24, 24).
    void drawWithTitleImageCellWithTitle(const std::string& title, const std::string& subTitle,
                                         const std::string& content,
                                         const platform::ui::UIImagePtr& image,
                                         int contentLineBreakMode, double cellHeight,
                                         bool clickable);

    const std::shared_ptr<platform::ui::UIImageView>& titleImage() const { return titleImage_; }

  protected:
    void didCreate() override;

  private:
    std::shared_ptr<platform::ui::UIImageView> titleImage_;
};

}  // namespace application
