#pragma once
// CircleMarketingDetailViewCell: one labelled detail row of the event detail: icon, label and
// the value below them, with a line at the bottom. Made with BaseTextBoardCell::make<...>.

#include <memory>
#include <string>

#include "Application/Block/FrameworkElements/List/BaseTextBoardCell.h"

namespace platform::ui {
class UIImageView;
}

namespace application {

class CircleMarketingDetailViewCell : public BaseTextBoardCell {
  public:
    explicit CircleMarketingDetailViewCell(std::string reuseIdentifier);
    void fill(const std::string& iconName, const std::string& title, const std::string& content,
              double cellHeight);

    std::shared_ptr<platform::ui::UIImageView> iconView;
    LabelPtr titleLabel;
    LabelPtr contentLabel;
    std::shared_ptr<platform::ui::UIImageView> line;

  protected:
    void didCreate() override;
};

}  // namespace application
