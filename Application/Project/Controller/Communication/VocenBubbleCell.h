#pragma once
// VocenBubbleCell: a simple chat row for one message (text, picture or voice): the sender's id
// over a bubble sized by the row's own height rule. The row does not make its views: they are
// handed to it as the outlets of a designed layout (Outlets), and without a content view no
// row is made. A private message (inside a room) shows with the "[私]" prefix, in magenta.
// No screen shows it; the chat screen uses IChatListViewCell.
//
// Main thread only; create with initWithMessage().

#include <cstdint>
#include <memory>
#include <string>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UITableViewCell.h"

namespace platform::ui {
class UIButton;
class UIImageView;
class UILabel;
class UIView;
}  // namespace platform::ui
namespace vocen {
class VocenMessage;
}

namespace application {

class VocenBubbleCell : public platform::ui::UITableViewCell {
  public:
    using MessagePtr = std::shared_ptr<vocen::VocenMessage>;

    static constexpr double kRowWidth = 320;
    static constexpr double kMaxPictureWidth = 170;
    static constexpr double kTextWidth = 185;

    // The views of the designed layout.
    struct Outlets {
        std::shared_ptr<platform::ui::UIView> customContentView;
        std::shared_ptr<platform::ui::UIButton> headBtn;
        std::shared_ptr<platform::ui::UILabel> nickLabel;
        std::shared_ptr<platform::ui::UIView> bubbleView;
        std::shared_ptr<platform::ui::UIButton> bubbleBG;
        std::shared_ptr<platform::ui::UILabel> contentLabel;
        std::shared_ptr<platform::ui::UIImageView> contentImageView;
        std::shared_ptr<platform::ui::UIImageView> contentVoiceView;
        std::shared_ptr<platform::ui::UILabel> infoLabel;
    };

    // initWithMessage:reuseIdentifier: with the layout's views; null without a content view.
    static std::shared_ptr<VocenBubbleCell> initWithMessage(const MessagePtr& message,
                                                            const std::string& reuseIdentifier,
                                                            Outlets outlets);
    VocenBubbleCell(std::string reuseIdentifier, Outlets outlets);

    void loadContentView(std::int32_t type);
    void setCellInfo(const MessagePtr& message);

    static double calculateHeightForMsg(const vocen::VocenMessage& message);
    static std::string getMsgText(const vocen::VocenMessage& message);
    // The picture a picture message shows: its file when that loads, else its thumbnail.
    static platform::ui::UIImagePtr pictureOf(const vocen::VocenMessage& message);

    std::int32_t type() const { return type_; }
    void setType(std::int32_t type) { type_ = type; }
    const Outlets& outlets() const { return outlets_; }
    const std::shared_ptr<platform::ui::UIButton>& headBtn() const { return outlets_.headBtn; }
    const std::shared_ptr<platform::ui::UIImageView>& contentVoiceView() const {
        return outlets_.contentVoiceView;
    }
    const std::shared_ptr<platform::ui::UILabel>& infoLabel() const { return outlets_.infoLabel; }
    const std::shared_ptr<platform::ui::UIButton>& bubbleBG() const { return outlets_.bubbleBG; }

  private:
    Outlets outlets_;
    std::int32_t type_ = 0;
};

}  // namespace application
