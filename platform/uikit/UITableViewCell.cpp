/*
 * Builds the parts of a table cell on demand and places them. The content view, labels and image
 * view do not exist until their accessor is first called, which creates the view, adds it and runs
 * layoutSubviews at once. The setters for accessory, background and editing state only ask for a
 * later layout. Layout reads the stored fields and not the accessors, so it neither creates views
 * nor calls itself again. Selection and highlight are two flags merged by lit(), whose result is
 * pushed to the labels each time either flag changes through its setter here.
 */
#include "platform/uikit/UITableViewCell.h"

#include <algorithm>
#include <atomic>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIStyle.h"
#include "platform/uikit/UITableView.h"

namespace platform::ui {

// The view that holds a cell's content, named as the platform names it.
class UITableViewCellContentView : public UIView {
  public:
    using UIView::UIView;
};

namespace {
// Raised in the constructor and lowered in the destructor only, so it counts cells that exist,
// whether they are on screen, pooled or held elsewhere. It is atomic so that cells made or
// destroyed on different threads still count correctly.
std::atomic<std::size_t> gLiveCells{0};
}

UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UIView(Rect(0, 0, 320, 44)), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    ++gLiveCells;
}

UITableViewCell::~UITableViewCell() { --gLiveCells; }

std::size_t UITableViewCell::liveCount() { return gLiveCells.load(); }

std::shared_ptr<UITableViewCell> UITableViewCell::create(UITableViewCellStyle style,
                                                         std::string reuseIdentifier) {
    return std::make_shared<UITableViewCell>(style, std::move(reuseIdentifier));
}

// The field is set before layoutSubviews runs, because layout returns early while there is no
// content view.
std::shared_ptr<UIView> UITableViewCell::contentView() {
    if (!contentView_) {
        contentView_ = std::make_shared<UITableViewCellContentView>(bounds());
        addSubview(contentView_);
        layoutSubviews();
    }
    return contentView_;
}

std::shared_ptr<UILabel> UITableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = std::make_shared<UILabel>();
        textLabel_->setFont(UIFont::boldSystemFont(20));
        textLabel_->setHighlightedTextColor(UIColor::whiteColor());
        // A label made while the cell is already selected or highlighted must start in that state,
        // since the setters only reach labels that exist when they run.
        textLabel_->setHighlighted(lit());
        contentView()->addSubview(textLabel_);
        layoutSubviews();
    }
    return textLabel_;
}

// Null for the Default style, so callers must check the result. For the other styles the label is
// created on the first call, even if no text is ever set.
std::shared_ptr<UILabel> UITableViewCell::detailTextLabel() {
    if (style_ == UITableViewCellStyle::Default) return nullptr;
    if (!detailTextLabel_) {
        detailTextLabel_ = std::make_shared<UILabel>();
        detailTextLabel_->setFont(
            UIFont::systemFont(style_ == UITableViewCellStyle::Subtitle ? 14 : 17));
        detailTextLabel_->setTextColor(UIColor::white(0.5));
        detailTextLabel_->setHighlightedTextColor(UIColor::whiteColor());
        detailTextLabel_->setHighlighted(lit());
        if (style_ == UITableViewCellStyle::Value1) {
            detailTextLabel_->setTextAlignment(TextAlignment::Right);
        }
        contentView()->addSubview(detailTextLabel_);
        layoutSubviews();
    }
    return detailTextLabel_;
}

std::shared_ptr<UIImageView> UITableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<UIImageView>();
        contentView()->addSubview(imageView_);
        layoutSubviews();
    }
    return imageView_;
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType t) {
    accessoryType_ = t;
    setNeedsLayout();
}

// The old view leaves the cell before the new one is stored. Null just removes the accessory, and
// layout then falls back to the accessory type.
void UITableViewCell::setAccessoryView(std::shared_ptr<UIView> v) {
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(v);
    if (accessoryView_) addSubview(accessoryView_);
    setNeedsLayout();
}

void UITableViewCell::setBackgroundView(std::shared_ptr<UIView> v) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    // Index 0 puts it behind the subviews already there, so it does not cover the content view.
    if (backgroundView_) insertSubview(backgroundView_, 0);
    setNeedsLayout();
}

// With selection style None the cell can still be selected or highlighted, but its labels never
// show it.
bool UITableViewCell::lit() const {
    return (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyle::None;
}

namespace detail {
// Looks only at the direct superview, so a cell outside a table, or wrapped in another view, is
// not a card.
bool isGroupedCard(const UITableViewCell& cell) {
    auto table = std::dynamic_pointer_cast<UITableView>(cell.superview());
    if (!table || table->style() != UITableViewStyle::Grouped) return false;
    return UIStyle::current().groupedCellInset() > 0;
}
}  // namespace detail

namespace {
// Every label in the subtree takes the cell's highlight (those with a highlighted text colour
// show it).
void highlightLabels(UIView& view, bool lit) {
    for (auto& sub : view.subviews()) {
        if (auto* label = dynamic_cast<UILabel*>(sub.get())) label->setHighlighted(lit);
        highlightLabels(*sub, lit);
    }
}
}  // namespace

void UITableViewCell::updateLabelHighlight() {
    if (textLabel_) textLabel_->setHighlighted(lit());
    if (detailTextLabel_) detailTextLabel_->setHighlighted(lit());
    // Reaches labels that callers added to the content view themselves, at any depth, and
    // overwrites a highlight set on them separately.
    if (contentView_) highlightLabels(*contentView_, lit());
}

void UITableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    updateLabelHighlight();
}

void UITableViewCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
    updateLabelHighlight();
}

void UITableViewCell::setEditing(bool editing, bool) {
    editing_ = editing;
    setNeedsLayout();
}

void UITableViewCell::layoutSubviews() {
    const Rect b = bounds();
    // A card of a grouped table in the older face: the cell is the card (its table gives it
    // the card's width), and the content keeps a point clear of the card's outline.
    const double contentInset = detail::isGroupedCard(*this) ? 1 : 0;
    double accessoryWidth = 0;
    if (accessoryView_) {
        Size s = accessoryView_->frame().size;
        accessoryView_->setFrame(
            Rect(b.maxX() - 10 - s.width, (b.size.height - s.height) / 2, s.width, s.height));
        // The width plus 10 points on each side: a 20 point wide view in a 320 point cell sits at
        // x 290 and leaves 280 for the content.
        accessoryWidth = s.width + 20;
    } else if (accessoryType_ != UITableViewCellAccessoryType::None) {
        // No view is placed for a type; only room at the right edge is kept free.
        accessoryWidth =
            accessoryType_ == UITableViewCellAccessoryType::DetailDisclosureButton ? 43 : 30;
    }
    if (backgroundView_) backgroundView_->setFrame(b);
    if (!contentView_) return;
    Rect content(b.minX() + contentInset, 0,
                 std::max(0.0, b.size.width - 2 * contentInset - accessoryWidth), b.size.height);
    contentView_->setFrame(content);
    double x = 10 + indentationLevel_ * indentationWidth_;
    // An image view without an image takes no room, so the text starts at the indentation.
    if (imageView_ && imageView_->image()) {
        Size s = imageView_->image()->size();
        imageView_->setFrame(Rect(x, (content.size.height - s.height) / 2, s.width, s.height));
        x += s.width + 10;
    }
    // What is left after the start x and a 10 point right margin: 300 for a 320 point content with
    // no image or indentation. Clamped so a narrow cell never yields a negative width.
    double width = std::max(0.0, content.size.width - x - 10);
    if (!textLabel_) return;
    Size ts = textLabel_->sizeThatFits(Size{width, content.size.height});
    switch (style_) {
        case UITableViewCellStyle::Subtitle: {
            Size ds = detailTextLabel_ ? detailTextLabel_->sizeThatFits({}) : Size{};
            // Centres both lines as one block: heights 24 and 18 in a 44 point cell give a top of
            // 1, with the detail at 25.
            double top = (content.size.height - ts.height - ds.height) / 2;
            textLabel_->setFrame(Rect(x, top, width, ts.height));
            if (detailTextLabel_)
                detailTextLabel_->setFrame(Rect(x, top + ts.height, width, ds.height));
            break;
        }
        case UITableViewCellStyle::Value1: {
            Size ds = detailTextLabel_ ? detailTextLabel_->sizeThatFits({}) : Size{};
            textLabel_->setFrame(Rect(x, (content.size.height - ts.height) / 2,
                                      std::min(ts.width, width), ts.height));
            if (detailTextLabel_) {
                double dw = std::min(ds.width, width);
                // Anchored to the right margin: a 50 point wide detail in 320 points of content
                // starts at 260 and ends at 310.
                detailTextLabel_->setFrame(Rect(content.size.width - 10 - dw,
                                                (content.size.height - ds.height) / 2, dw,
                                                ds.height));
            }
            break;
        }
        case UITableViewCellStyle::Value2: {
            Size ds = detailTextLabel_ ? detailTextLabel_->sizeThatFits({}) : Size{};
            textLabel_->setFrame(Rect(x, (content.size.height - ts.height) / 2, 67, ts.height));
            if (detailTextLabel_) {
                // The title column is 67 wide whatever its text, plus a 10 point gap. With x 10
                // and width 300, the detail starts at 87 and gets 223.
                detailTextLabel_->setFrame(Rect(x + 77, (content.size.height - ds.height) / 2,
                                                std::max(0.0, width - 77), ds.height));
            }
            break;
        }
        default:
            textLabel_->setFrame(Rect(x, (content.size.height - ts.height) / 2, width, ts.height));
            break;
    }
}

}  // namespace platform::ui
