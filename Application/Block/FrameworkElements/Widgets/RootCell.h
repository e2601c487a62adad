#pragma once
// RootCell: a shared base for table cells; it adds nothing to a plain cell.

#include "platform/uikit/UITableViewCell.h"

namespace application {

class RootCell : public platform::ui::UITableViewCell {
  public:
    using UITableViewCell::UITableViewCell;
};

}  // namespace application
