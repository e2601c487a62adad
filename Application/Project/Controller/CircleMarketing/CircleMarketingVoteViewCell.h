#pragma once
// CircleMarketingVoteViewCell: one vote of an event in the vote list: "N. title" and a badge
// telling whether the member has voted ("已投票" on orange, "未投票" on grey). A tap anywhere on
// the row hands the vote to the delegate. Made with BaseTextBoardCell::make<...>.

#include <memory>

#include "Application/Block/FrameworkElements/List/BaseTextBoardCell.h"

namespace datastore {
class EventVoteList;
}
namespace platform::ui {
class UIImageView;
}

namespace application {

class CircleMarketingVoteViewCellDelegate {
  public:
    virtual ~CircleMarketingVoteViewCellDelegate() = default;
    virtual void selecteVoteCell(const std::shared_ptr<datastore::EventVoteList>& vote) = 0;
};

class CircleMarketingVoteViewCell : public BaseTextBoardCell {
  public:
    static constexpr double kTitleWidth = 215;
    static constexpr double kMinHeight = 52;

    explicit CircleMarketingVoteViewCell(std::string reuseIdentifier);

    void drawEventVoteList(const std::shared_ptr<datastore::EventVoteList>& vote);
    void layoutSubviews() override;
    // The row's height for the vote's title.
    static double heightForVote(const datastore::EventVoteList& vote);

    std::weak_ptr<datastore::EventVoteList> evList;
    std::weak_ptr<CircleMarketingVoteViewCellDelegate> delegate;
    LabelPtr titleLabel;
    LabelPtr voteButton;
    std::shared_ptr<platform::ui::UIImageView> line;

  protected:
    void didCreate() override;
};

}  // namespace application
