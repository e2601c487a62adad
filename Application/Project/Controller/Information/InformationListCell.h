#pragma once
// InformationListCell: an information item's row (height 60): its title on up to two lines
// within 220 points, ending with an ellipsis when longer, and its time right-aligned to x 300.
// The row keeps the item's package address and id for the screen that opens it. Create with
// BaseTextBoardCell::make<InformationListCell>(reuseIdentifier).

#include <cstdint>
#include <memory>
#include <string>

#include "Application/Block/FrameworkElements/List/BaseTextBoardCell.h"

namespace datastore {
class InformationList;
}

namespace application {

class InformationListCell : public BaseTextBoardCell {
  public:
    static constexpr double kHeight = 60;
    static constexpr double kTitleWidth = 220;
    static constexpr double kDateRight = 300;

    explicit InformationListCell(std::string reuseIdentifier);

    void drawInformationList(const datastore::InformationList& item);
    void resetViews();

    LabelPtr titleLabel;
    LabelPtr dateLabel;
    std::string zipURL;
    std::int32_t informationID = 0;

  protected:
    void didCreate() override;
};

}  // namespace application
