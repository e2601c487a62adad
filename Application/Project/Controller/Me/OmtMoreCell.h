#pragma once
// OmtMoreCell: the settings-list row of the me screen and the discover list: a MoreCell with a
// one-point separator line (colour 0xc8c7cc) along its bottom at y 47.

#include "Application/Block/FrameworkElements/List/MoreCell.h"

namespace application {

class OmtMoreCell : public MoreCell {
  public:
    OmtMoreCell(platform::ui::UITableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<OmtMoreCell> create(platform::ui::UITableViewCellStyle style,
                                               std::string reuseIdentifier);
    void initControl();
};

}  // namespace application
