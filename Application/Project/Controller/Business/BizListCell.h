#pragma once
// BizListCell: the row of one supply/demand post: the kind's flag, the author and the author's
// class, the text on one line, the tags as small buttons (those that start within the row),
// the time and the platform it was sent from. Main thread only; create with create().

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UITableViewCell.h"

namespace datastore {
class Post;
}
namespace platform::ui {
class UIButton;
class UIImageView;
}  // namespace platform::ui
namespace tpvlib {
class TpvLabel;
}

namespace application {

class BizListCell : public platform::ui::UITableViewCell {
  public:
    static constexpr double kRowWidth = 320;

    explicit BizListCell(std::string reuseIdentifier);
    // initWithStyle:reuseIdentifier:
    static std::shared_ptr<BizListCell> create(const std::string& reuseIdentifier);

    void updateCell(const std::shared_ptr<datastore::Post>& post);
    void arrangeFlagViewWithType(std::int32_t type);
    void arrangeTags(const std::string& tagNames);
    void clearTagButtons();
    void prepareForReuse() override;
    // Opens the author's member page.
    void viewTapped();
    static double cellHeight() { return 85; }
    static double cellWidth() { return 320; }

    std::shared_ptr<platform::ui::UIImageView> flagIcon;
    std::shared_ptr<platform::ui::UIImageView> tagIcon;
    std::shared_ptr<tpvlib::TpvLabel> nameLabel;
    std::shared_ptr<tpvlib::TpvLabel> classLabel;
    std::shared_ptr<tpvlib::TpvLabel> timeline;
    std::shared_ptr<tpvlib::TpvLabel> contentLabel;
    std::shared_ptr<tpvlib::TpvLabel> createdAtLabel;
    std::weak_ptr<datastore::Post> post;
    std::vector<std::shared_ptr<platform::ui::UIButton>> buttons;

  private:
    void initSubViews();
};

}  // namespace application
