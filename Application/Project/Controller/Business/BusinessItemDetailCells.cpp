/*
 * Builds the rows of the project detail and decides what a tap on them opens. updateInfo stores
 * the node in dataDict and shows its title, and viewTapped later reads that same dataDict to
 * choose the next page. A section row goes straight to the document, while a more-row goes through
 * openBusinessNode, which pushes a list page if the node has children. That list page uses the
 * same more-row class, so the walk repeats level by level until a node without children opens its
 * document.
 */
#include "Application/Project/Controller/Business/BusinessItemDetailCells.h"

#include "Application/Project/Controller/Business/BusinessItemCellDetailWebViewController.h"
#include "Application/Project/Controller/Business/BusinessItemDetailMoreExpandViewController.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace application {

using namespace platform::ui;
using platform::Value;

namespace {

// Numbers are accepted as well as strings and come back as their text. Anything else gives
// nullopt, which lets openBusinessDocument pass on "no address" as such, while titles fall back to
// an empty text.
std::optional<std::string> textOf(const Value& node, const char* key) {
    const Value& v = node[key];
    if (v.isString()) return v.stringValue();
    if (v.isNumber()) return v.stringValue();
    return std::nullopt;
}

std::shared_ptr<UILabel> makeLabel(const Rect& frame, double fontSize, const char* colour) {
    auto label = UILabel::create(frame);
    label->setBackgroundColor(UIColor::clear());
    label->setFont(UIFont::systemFont(fontSize));
    label->setTextColor(UIColor::fromHex(colour));
    return label;
}

std::shared_ptr<UIImageView> imageBackground(const Rect& frame, const UIColor& colour) {
    auto v = std::make_shared<UIImageView>(CommonMethod::createImageWithColor(colour));
    v->setFrame(frame);
    return v;
}

}  // namespace

// A "list1" that is not an array, or an empty one, counts as no children, so the tap ends at the
// document page and not at an empty list.
bool businessNodeHasChildren(const Value& node) {
    const Value& children = node["list1"];
    return children.isArray() && children.size() > 0;
}

void openBusinessDocument(const Value& node) {
    auto page = std::make_shared<BusinessItemCellDetailWebViewController>(
        textOf(node, "param8"), textOf(node, "param3").value_or(""));
    CommonMethod::pushViewController(page, true);
}

void openBusinessNode(const Value& node) {
    if (!businessNodeHasChildren(node)) {
        openBusinessDocument(node);
        return;
    }
    auto list = std::make_shared<BusinessItemDetailMoreExpandViewController>();
    // The list must have its entries before it is pushed, since its viewDidLoad reloads the table
    // from them.
    list->updateInfo(node);
    CommonMethod::pushViewController(list, true);
}

// ---- Section row ----

BusinessItemDetailViewCell::BusinessItemDetailViewCell(UITableViewCellStyle style,
                                                       std::string reuseId)
    : UITableViewCell(style, std::move(reuseId)) {}

// Runs from updateInfo and not from the constructor, because sharedAs needs a cell that a
// shared_ptr already owns. It must run once per cell, as each run adds a full set of subviews.
void BusinessItemDetailViewCell::initSubviews() {
    setBackgroundColor(UIColor::clear());
    // The handlers hold the cell weakly: the cell owns the views that keep these handlers, so a
    // strong capture would form a cycle and the cell would not be freed.
    std::weak_ptr<BusinessItemDetailViewCell> weak = sharedAs<BusinessItemDetailViewCell>();
    auto tap = [weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->viewTapped();
    };
    CommonMethod::viewAddGuestureRecognizer(sharedAs<UIView>(), weak, tap);

    titleLabel = makeLabel(Rect(10, 10, 150, 30), 16, "0xe83e0b");
    Rect f = titleLabel->frame();
    // Centres the title in the row: (50 - 30) / 2 = 10. A change of kHeight moves the title along
    // with it.
    f.origin.y = (kHeight - f.size.height) / 2;
    titleLabel->setFrame(f);
    CommonMethod::viewAddGuestureRecognizer(titleLabel, weak, tap);
    contentView()->addSubview(titleLabel);

    auto more = makeLabel(Rect(208, 10, 100, 30), 13, "0x999999");
    more->setText("查看详情 >");
    more->setTextAlignment(TextAlignment::Right);
    CommonMethod::viewAddGuestureRecognizer(more, weak, tap);
    contentView()->addSubview(more);

    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(Rect(197, 14, 100, 30));
    button->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto self = weak.lock()) self->selectedAtIndex();
        },
        UIControlEventTouchUpInside);
    CommonMethod::viewAddGuestureRecognizer(button, weak, tap);
    contentView()->addSubview(button);

    // Takes the last point of the 50 point row, from 49 to 50, so it has to move if kHeight
    // changes.
    auto separator = UILabel::create(Rect(0, 49, contentView()->frame().size.width, 1));
    separator->setBackgroundColor(UIColor::fromHex("0xcdcdcd"));
    addSubview(separator);
}

void BusinessItemDetailViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    // Made anew in each layout pass so that the white background follows the current row width.
    setBackgroundView(
        imageBackground(Rect(0, 0, frame().size.width, kHeight), UIColor::whiteColor()));
}

void BusinessItemDetailViewCell::updateInfo(const Value& node) {
    if (!titleLabel) initSubviews();
    // Replaced on every reuse, so that a recycled row opens the node it now shows and not its
    // former one.
    dataDict = node;
    titleLabel->setText(textOf(node, "param3").value_or(""));
}

// Opens the document even when the node has children, unlike the more-row below.
void BusinessItemDetailViewCell::viewTapped() { openBusinessDocument(dataDict); }

// ---- More-row and sub-entry row ----

BusinessItemDetailMoreViewCell::BusinessItemDetailMoreViewCell(UITableViewCellStyle style,
                                                               std::string reuseId,
                                                               std::int32_t type)
    : UITableViewCell(style, std::move(reuseId)), type(type) {}

void BusinessItemDetailMoreViewCell::initSubviews() {
    // The title leaves 20 points on both sides: a 320 wide row gives a 280 wide label. Layout
    // passes later change only its y position.
    titleLabel = makeLabel(Rect(20, 6, frame().size.width - 40, 30), 17, "0x333333");
    contentView()->addSubview(titleLabel);
    std::weak_ptr<BusinessItemDetailMoreViewCell> weak = sharedAs<BusinessItemDetailMoreViewCell>();
    CommonMethod::viewAddGuestureRecognizer(sharedAs<UIView>(), weak, [weak](UIGestureRecognizer&) {
        if (auto self = weak.lock()) self->viewTapped();
    });
    setBackgroundView(imageBackground(frame(), UIColor::whiteColor()));
}

void BusinessItemDetailMoreViewCell::layoutSubviews() {
    if (!titleLabel) initSubviews();
    Rect title = titleLabel->frame();
    // Type 1 draws a grey box inset by 15 points at the sides. It is 31 high from y = 6, which
    // leaves 6 points below it in the 43 point row. The early return keeps the bottom line for the
    // other types.
    if (type == 1) {
        setBackgroundView(
            imageBackground(Rect(15, 6, frame().size.width - 30, 31), UIColor::fromHex("EBEBEB")));
        setBackgroundColor(UIColor::pattern(CommonMethod::createImageWithColor(
            UIColor::whiteColor(), Rect(Point(0, 0), frame().size))));
        title.origin.y = 6;
        titleLabel->setFrame(title);
        UITableViewCell::layoutSubviews();
        return;
    }
    // Centres the 30 point title in the 60 point sub-entry row: (60 - 30) / 2 = 15.
    title.origin.y = 15;
    titleLabel->setFrame(title);
    UITableViewCell::layoutSubviews();
    // A line under the row, laid anew by every pass over the ones before it.
    bottomLine_ = UIView::create(Rect(0, 59, contentView()->frame().size.width, 1));
    bottomLine_->setBackgroundColor(UIColor::fromRGB8(211, 211, 211));
    addSubview(bottomLine_);
}

void BusinessItemDetailMoreViewCell::updateInfo(const Value& node) {
    if (!titleLabel) initSubviews();
    dataDict = node;
    titleLabel->setText(textOf(node, "param3").value_or(""));
}

void BusinessItemDetailMoreViewCell::viewTapped() { openBusinessNode(dataDict); }

}  // namespace application
