#pragma once
// CircleMarketingEventCommentViewCell: one comment: the commenter's avatar (loaded through the
// shared image cache), name, " | company position" from the local user table when the member
// is stored there, the text and its time. Made with BaseTextBoardCell::make<...>.

#include <memory>
#include <string>

#include "Application/Block/FrameworkElements/List/ECImageConsumerCell.h"

namespace datastore {
class CommentList;
}
namespace platform::ui {
class UIImageView;
}

namespace application {

class CircleMarketingEventCommentViewCell : public ECImageConsumerCell {
  public:
    static constexpr double kTextWidth = 252;

    CircleMarketingEventCommentViewCell(
        std::string reuseIdentifier,
        std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayerDelegate,
        std::weak_ptr<platform::ManagedObjectContext> MOC);

    void drawEventCommit(const std::shared_ptr<datastore::CommentList>& comment);
    void drawAvatar(const std::string& url);
    static double heightForComment(const datastore::CommentList& comment);

    void imageFetchStarted(const std::string& url) override;
    void imageFetchDone(const platform::graphics::ImagePtr& image, const std::string& url) override;
    void imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                  const std::string& url) override;

    std::shared_ptr<platform::ui::UIImageView> headImage;
    LabelPtr nameLabel;
    LabelPtr composLabel;
    LabelPtr contentLabel;
    LabelPtr timeLabel;
    double disX = 10;
    double disY = 10;

  protected:
    void didCreate() override;
};

}  // namespace application
