#pragma once
// UITableViewCell: one row of a table. Its label, detail label and image view live in the
// content view and are made on first use; the content view leaves room for the accessory.
// A table reuses cells by reuse identifier and calls prepareForReuse before handing one out
// again.

#include <cstddef>
#include <memory>
#include <string>

#include "platform/uikit/UIView.h"

namespace platform::ui {

class UIImageView;
class UILabel;

enum class UITableViewCellStyle { Default = 0, Value1, Value2, Subtitle };
enum class UITableViewCellAccessoryType {
    None = 0,
    DisclosureIndicator,
    DetailDisclosureButton,
    Checkmark
};
enum class UITableViewCellSelectionStyle { None = 0, Blue, Gray };
enum class UITableViewCellEditingStyle { None = 0, Delete, Insert };

class UITableViewCell : public UIView {
  public:
    UITableViewCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                    std::string reuseIdentifier = {});
    ~UITableViewCell() override;
    static std::shared_ptr<UITableViewCell> create(UITableViewCellStyle style,
                                                   std::string reuseIdentifier);
    // Cells alive in the process now (of every table and of none): what lists keep of the
    // rows they showed.
    static std::size_t liveCount();

    UITableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }

    std::shared_ptr<UIView> contentView();
    std::shared_ptr<UILabel> textLabel();
    // Null for the default style, which has no detail label.
    std::shared_ptr<UILabel> detailTextLabel();
    std::shared_ptr<UIImageView> imageView();

    UITableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(UITableViewCellAccessoryType t);
    const std::shared_ptr<UIView>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<UIView> v);
    UITableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(UITableViewCellSelectionStyle s) { selectionStyle_ = s; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated = false);
    const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<UIView> v);
    const std::shared_ptr<UIView>& selectedBackgroundView() const { return selectedBackground_; }
    void setSelectedBackgroundView(std::shared_ptr<UIView> v) {
        selectedBackground_ = std::move(v);
    }
    int indentationLevel() const { return indentationLevel_; }
    void setIndentationLevel(int l) { indentationLevel_ = l; }
    double indentationWidth() const { return indentationWidth_; }
    void setIndentationWidth(double w) { indentationWidth_ = w; }
    bool showsReorderControl() const { return showsReorder_; }
    void setShowsReorderControl(bool s) { showsReorder_ = s; }

    // Called by the table before the cell is handed out again.
    virtual void prepareForReuse() {}

    void layoutSubviews() override;
    // The platform's look of this view (see UIStandardDrawing.cpp).
    void drawRect(const Rect& rect) override;

  private:
    // Selected or highlighted with a visible selection: the labels show their highlight.
    bool lit() const;
    void updateLabelHighlight();

    UITableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UILabel> textLabel_;
    std::shared_ptr<UILabel> detailTextLabel_;
    std::shared_ptr<UIImageView> imageView_;
    UITableViewCellAccessoryType accessoryType_ = UITableViewCellAccessoryType::None;
    std::shared_ptr<UIView> accessoryView_;
    UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyle::Blue;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
    std::shared_ptr<UIView> backgroundView_;
    std::shared_ptr<UIView> selectedBackground_;
    int indentationLevel_ = 0;
    double indentationWidth_ = 10;
    bool showsReorder_ = false;
};

}  // namespace platform::ui
