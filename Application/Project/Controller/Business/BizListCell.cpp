/*
 * Lays out one post as a table row with frames worked out by hand. The fixed subviews are built
 * once in create(); updateCell() then fills and sizes them for the post the row is given. The
 * positions form a chain: the flag's right edge places the name, the name places the school text,
 * the post's text and the tag icon, and the icon places the tag buttons and the time. The order of
 * the steps in updateCell() therefore matters. The post is held weakly and looked up again when
 * the author's page is opened.
 */
#include "Application/Project/Controller/Business/BizListCell.h"

#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Entity/Post.h"
#include "platform/foundation/Strings.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using platform::graphics::LineBreakMode;
using tpvlib::TpvCommonUtils;
using tpvlib::TpvLabel;

namespace {
// A height too large to limit the text, so that only the width given with it shapes the measured
// size.
constexpr double kUnbounded = 100000;
}

BizListCell::BizListCell(std::string reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {}

// The constructor leaves the labels and the tag icon null, and updateCell() uses them without a
// check, so a cell has to be made here before it is filled.
std::shared_ptr<BizListCell> BizListCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<BizListCell>(reuseIdentifier);
    cell->initSubViews();
    cell->setBackgroundView(
        std::make_shared<UIImageView>(imageNamed("communication_group_list_cell_background.png")));
    return cell;
}

void BizListCell::initSubViews() {
    auto label = [&](const UIColor& colour, const UIFont& font) {
        auto l = TpvLabel::create(Rect(), colour, UIColor::whiteColor(), font);
        contentView()->addSubview(l);
        return l;
    };
    nameLabel = label(UIColor::black(), TpvCommonUtils::boldFontWithSize(14));
    nameLabel->setLineBreakMode(LineBreakMode::TailTruncation);
    classLabel = label(UIColor::fromRGB8(85, 85, 85), TpvCommonUtils::fontWithSize(13));
    timeline = label(UIColor::fromRGB8(130, 130, 140), TpvCommonUtils::fontWithSize(10));
    contentLabel = label(UIColor::fromRGB8(98, 87, 87), TpvCommonUtils::boldFontWithSize(14));
    contentLabel->setNumberOfLines(1);
    contentLabel->setLineBreakMode(LineBreakMode::TailTruncation);
    tagIcon = std::make_shared<UIImageView>(imageNamed("tag.png"));
    // Only the y and the size last: updateCell() moves the icon to the name's left edge.
    tagIcon->setFrame(Rect(62, 57, 16, 16));
    contentView()->addSubview(tagIcon);
    createdAtLabel = label(UIColor::fromRGB8(130, 130, 140), TpvCommonUtils::fontWithSize(10));
    setAccessoryType(UITableViewCellAccessoryType::None);
    setSelectionStyle(UITableViewCellSelectionStyle::None);
}

void BizListCell::prepareForReuse() {
    UITableViewCell::prepareForReuse();
    nameLabel->setText("");
    classLabel->setText("");
    timeline->setText("");
    createdAtLabel->setText("");
}

// The buttons are taken off the row as well as out of the list; clearing the list alone would
// leave them on screen, because the content view holds them too.
void BizListCell::clearTagButtons() {
    for (const auto& b : buttons) b->removeFromSuperview();
    buttons.clear();
}

void BizListCell::arrangeFlagViewWithType(std::int32_t type) {
    // Made on first use. updateCell() calls this before it places the name, which reads the flag's
    // frame.
    if (!flagIcon) {
        flagIcon = std::make_shared<UIImageView>(nullptr);
        flagIcon->setFrame(Rect(10, 10, 50, 50));
        contentView()->addSubview(flagIcon);
    }
    if (type == 1) flagIcon->setImage(imageNamed("demand"));
    if (type == 2) flagIcon->setImage(imageNamed("supply"));
}

void BizListCell::updateCell(const std::shared_ptr<datastore::Post>& shown) {
    // Both steps come before the null test, so a row given no post keeps neither the former post
    // nor its tag buttons.
    post = shown;
    clearTagButtons();
    if (!shown) return;
    // A row that has no width yet is laid out as kRowWidth, 320.
    const double W = frame().size.width > 0 ? frame().size.width : kRowWidth;
    arrangeFlagViewWithType(shown->postType());

    const std::string name = shown->authorName().value_or("");
    const Size nameSize = TpvCommonUtils::sizeForText(
        name, nameLabel->font(), Size(144, kUnbounded), nameLabel->lineBreakMode());
    // The flag spans x 10 to 60, so the name starts at 70.
    nameLabel->setFrame(Rect(flagIcon->frame().maxX() + 10, 10, nameSize.width, nameSize.height));
    nameLabel->setText(name);

    // A row used before for a post with school information shows none for one without.
    const std::string school = shown->authorSchoolInfo().value_or("");
    classLabel->setText(school.empty() ? std::string() : " | " + school);
    const Size classSize = TpvCommonUtils::sizeForText(
        classLabel->text(), classLabel->font(), Size(144, 20), LineBreakMode::TailTruncation);
    // The width stays 144 whatever the text measures; only the height is taken from the
    // measurement.
    classLabel->setFrame(Rect(nameLabel->frame().maxX() + 5, 10, 144, classSize.height));

    contentLabel->setText(shown->content().value_or(""));
    // In a row 320 wide the text gets at most 320 - 10 - 70 = 240: the name's left edge at 70 and
    // a margin of 10 on the right.
    const Size contentSize = TpvCommonUtils::sizeForText(contentLabel->text(), contentLabel->font(),
                                                         Size(static_cast<int>(W - 10 - 70), 20),
                                                         contentLabel->lineBreakMode());
    contentLabel->setFrame(Rect(nameLabel->frame().origin.x, nameLabel->frame().maxY() + 5,
                                contentSize.width, contentSize.height));

    Rect icon = tagIcon->frame();
    icon.origin.x = nameLabel->frame().origin.x;
    tagIcon->setFrame(icon);
    // Has to follow the icon's move, since the buttons start from the icon's frame.
    arrangeTags(shown->tagNames().value_or(""));

    timeline->setText(shown->createdTime().value_or(""));
    const Size timeSize = TpvCommonUtils::sizeForText(
        timeline->text(), timeline->font(), Size(200, kUnbounded), LineBreakMode::WordWrap);
    // With the icon at y = 57 the time starts at y = 74, in a row 85 high.
    timeline->setFrame(Rect(icon.origin.x, icon.origin.y + 17, timeSize.width, timeSize.height));

    createdAtLabel->setText(tpvlib::TpvTextPool::textForKey("fromTitle") + " " +
                            shown->plat().value_or("") + " " + shown->version().value_or(""));
    const Size originSize =
        TpvCommonUtils::sizeForText(createdAtLabel->text(), createdAtLabel->font());
    // Aligned to the right: in a row 320 wide, a text 80 wide starts at 230 and ends 10 before the
    // edge.
    createdAtLabel->setFrame(Rect(W - 10 - originSize.width, timeline->frame().origin.y,
                                  originSize.width, originSize.height));
}

// Adds buttons without removing earlier ones, so clearTagButtons() has to run first, as it does in
// updateCell().
void BizListCell::arrangeTags(const std::string& tagNames) {
    if (tagNames.empty()) return;
    const double W = frame().size.width > 0 ? frame().size.width : kRowWidth;
    // The full-width comma separates tags too, so both kinds are brought to one before the split.
    const std::string text = platform::strings::replaceAll(tagNames, "，", ",");
    double x = tagIcon->frame().maxX() + 5;
    const UIFont font = TpvCommonUtils::fontWithSize(12);
    for (const auto& name : platform::strings::split(text, ",")) {
        // Tests where a tag starts: in a row 320 wide the last one may start at x = 290, and the
        // names after it are left out.
        if (x > W - 30) break;
        const Size size = TpvCommonUtils::sizeForText(name, font);
        const double width = size.width + 4;
        auto b = UIButton::buttonWithType(UIButtonType::Custom);
        b->setFrame(Rect(x, tagIcon->frame().origin.y, width, size.height));
        b->setTitle(name, UIControlStateNormal);
        b->setTitleColor(UIColor::fromRGB8(0, 0, 255), UIControlStateNormal);
        b->setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
        b->setBackgroundImage(imageNamed("darkBlueButton.png"), UIControlStateHighlighted);
        b->titleLabel()->setFont(font);
        b->setBackgroundColor(UIColor::clear());
        contentView()->addSubview(b);
        buttons.push_back(b);
        // With the icon at x = 70 the first tag starts at 70 + 16 + 5 = 91; a name 24 wide makes a
        // button of 28, so the next starts at 91 + 28 + 10 = 129.
        x += width + 10;
    }
}

void BizListCell::viewTapped() {
    // The store may have dropped the post since the row was filled; then the tap does nothing.
    auto shown = post.lock();
    if (!shown) return;
    auto page = std::make_shared<CommunicationPersonalInfoViewController>(
        nullptr, nullptr, platform::strings::leadingInt32(shown->authorId().value_or("")),
        std::weak_ptr<CommunicationPersonalInfoViewControllerDelegate>(), false);
    CommonMethod::pushViewController(page, true);
}

}  // namespace application
