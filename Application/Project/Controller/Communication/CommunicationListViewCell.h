#pragma once
// CommunicationListViewCell: one row of the chat group list: the group's icon with the unread
// badge, its name and member count, the time and a one-line preview of its last message, and
// the closed-chat and public-group marks. A tap on the icon asks the delegate for the group's
// information, a tap anywhere else for its chat. The group icon is downloaded into the image
// folder once and drawn from there; a download that yields no picture is tried again a few
// times, then the default icon stays.
//
// Main thread only; create with create().

#include <cstdint>
#include <memory>
#include <string>

#include "DataStore/Model/ChatModel.h"
#include "platform/foundation/FileDownload.h"
#include "platform/uikit/UITableViewCell.h"

namespace datastore {
class ChatGroupDataModal;
}
namespace platform::ui {
class UIButton;
class UIImageView;
class UILabel;
}  // namespace platform::ui

namespace application {

class CommunicationListViewCell;

class CommunicatGroupBriefViewCellDelegate {
  public:
    virtual ~CommunicatGroupBriefViewCellDelegate() = default;
    virtual void startToChat(CommunicationListViewCell& cell,
                             const std::shared_ptr<datastore::ChatGroupDataModal>& group,
                             std::int32_t newMessageCount) = 0;
    virtual void getMemberList(const std::shared_ptr<datastore::ChatGroupDataModal>& group) = 0;
};

class CommunicationListViewCell : public platform::ui::UITableViewCell,
                                  public platform::FileDownloadDelegate {
  public:
    static constexpr double kRowHeight = 64;
    // Downloads of one icon that gave no usable picture before the default icon stays.
    static constexpr int kMaxIconAttempts = 3;

    static std::shared_ptr<CommunicationListViewCell> create(const std::string& reuseIdentifier,
                                                             double width = 320);
    CommunicationListViewCell(std::string reuseIdentifier, double width);
    ~CommunicationListViewCell() override;

    void updateGroupName(const std::string& name);
    virtual void updateMessageCount(std::int32_t count);
    void updateCellInfo(const std::shared_ptr<datastore::ChatGroupDataModal>& group,
                        const datastore::ChatModel& chatModel);
    // The texts and their layout alone.
    void updateData(const std::shared_ptr<datastore::ChatGroupDataModal>& group,
                    const datastore::ChatModel& chatModel);
    const std::shared_ptr<datastore::ChatGroupDataModal>& getGroupDataModal() const {
        return dataModal_;
    }
    std::int32_t newMessageCount() const { return newMessageCount_; }

    void setDelegate(std::weak_ptr<CommunicatGroupBriefViewCellDelegate> d) {
        delegate_ = std::move(d);
    }
    virtual void startToChat();
    virtual void getMemberList();

    // ---- Icon ----
    void layoutSubviews() override;
    void loadGroupIcon(const std::string& url);
    void updateImage();
    void requestFinished(platform::FileDownload& download) override;
    void requestFailed(platform::FileDownload& download, const std::string& reason) override;
    // The download's start and redirection need nothing of the row.
    void requestStarted(platform::FileDownload& download) { (void)download; }
    void requestRedirected(platform::FileDownload& download) { (void)download; }
    void prepareForReuse() override;

    // ---- Parts ----
    const std::shared_ptr<platform::ui::UIImageView>& avataImageView() const { return avatar_; }
    const std::shared_ptr<platform::ui::UIButton>& newMessageButton() const { return badge_; }
    const std::shared_ptr<platform::ui::UILabel>& newMessageLabel() const { return badgeLabel_; }
    const std::shared_ptr<platform::ui::UILabel>& titleLabel() const { return title_; }
    const std::shared_ptr<platform::ui::UILabel>& numberLabel() const { return number_; }
    const std::shared_ptr<platform::ui::UILabel>& dateLabel() const { return date_; }
    const std::shared_ptr<platform::ui::UILabel>& lastSpeakMemberNameLabel() const {
        return preview_;
    }
    const std::shared_ptr<platform::ui::UIImageView>& checkImageView() const { return check_; }
    const std::shared_ptr<platform::ui::UIImageView>& publicGroupImageView() const {
        return publicGroup_;
    }
    const std::string& chatIconUrl() const { return chatIconUrl_; }
    const std::string& downloadFile() const { return downloadFile_; }
    // Icon downloads started for the current address.
    int iconAttempts() const { return attempts_; }

  protected:
    // Builds the row's views; create() calls it once the row is owned.
    void initControls(double width);

  private:
    void startIconDownload();

    std::shared_ptr<platform::ui::UIImageView> avatar_;
    std::shared_ptr<platform::ui::UIButton> badge_;
    std::shared_ptr<platform::ui::UILabel> badgeLabel_;
    std::shared_ptr<platform::ui::UILabel> title_;
    std::shared_ptr<platform::ui::UILabel> number_;
    std::shared_ptr<platform::ui::UILabel> date_;
    std::shared_ptr<platform::ui::UILabel> preview_;
    std::shared_ptr<platform::ui::UIImageView> check_;
    std::shared_ptr<platform::ui::UIImageView> publicGroup_;
    std::shared_ptr<platform::ui::UILabel> bottomLine_;

    std::shared_ptr<datastore::ChatGroupDataModal> dataModal_;
    datastore::ChatModel chatModel_;
    std::int32_t newMessageCount_ = 0;
    std::string chatIconUrl_;
    std::string downloadFile_;
    std::weak_ptr<CommunicatGroupBriefViewCellDelegate> delegate_;
    // The icon download in flight (one at a time), the address it serves, and the attempts.
    std::shared_ptr<platform::FileDownload> download_;
    std::string attemptsUrl_;
    int attempts_ = 0;
    bool iconShown_ = false;
};

}  // namespace application
