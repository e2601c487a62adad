#pragma once
// MoreCell: the white row of the More list, with an optional red dot that marks news.
// Made with create().

#include <memory>
#include <string>

#include "platform/uikit/UITableViewCell.h"

namespace application {

class MoreCell : public platform::ui::UITableViewCell {
  public:
    MoreCell(platform::ui::UITableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<MoreCell> create(platform::ui::UITableViewCellStyle style,
                                            std::string reuseIdentifier);

    // YES adds a dot each time; NO leaves a dot added before.
    void showRedDot(bool show);
};

}  // namespace application
