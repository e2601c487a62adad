#pragma once
// UISearchBar: a text field for search with an optional cancel button and scope bar. It is
// the delegate of its own field and reports to its delegate in the platform's terms: begin
// and end of editing, every text change (searchBarTextDidChange), the search key and the
// cancel button. Its field shows a clear button while it holds text; a tap on it empties the
// field, which the delegate hears as a text change to "". Its background is a subview of class
// UISearchBarBackground (screens remove it to restyle the bar).

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UITextInputTraits.h"
#include "platform/uikit/UIView.h"

namespace platform::ui {

class UIButton;
class UISearchBar;
class UISegmentedControl;
class UITextField;

class UISearchBarDelegate {
  public:
    virtual ~UISearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(UISearchBar&) { return true; }
    virtual void searchBarTextDidBeginEditing(UISearchBar&) {}
    virtual bool searchBarShouldEndEditing(UISearchBar&) { return true; }
    virtual void searchBarTextDidEndEditing(UISearchBar&) {}
    virtual void searchBarTextDidChange(UISearchBar&, const std::string& /*searchText*/) {}
    virtual bool searchBarShouldChangeTextInRange(UISearchBar&, NSRange /*range*/,
                                                  const std::string& /*text*/) {
        return true;
    }
    virtual void searchBarSearchButtonClicked(UISearchBar&) {}
    virtual void searchBarCancelButtonClicked(UISearchBar&) {}
    virtual void searchBarBookmarkButtonClicked(UISearchBar&) {}
    virtual void searchBarSelectedScopeButtonIndexDidChange(UISearchBar&, int /*scope*/) {}
};

class UISearchBar : public UIView {
  public:
    static constexpr double kHeight = 44;

    UISearchBar();
    explicit UISearchBar(const Rect& frame);
    ~UISearchBar() override;
    static std::shared_ptr<UISearchBar> create(const Rect& frame = Rect(0, 0, 320, kHeight));

    std::string text() const;
    void setText(std::string text);
    std::string placeholder() const;
    void setPlaceholder(std::string p);
    const std::string& prompt() const { return prompt_; }
    void setPrompt(std::string p) { prompt_ = std::move(p); }
    bool showsCancelButton() const { return showsCancel_; }
    void setShowsCancelButton(bool shows, bool animated = false);
    bool showsScopeBar() const { return showsScope_; }
    void setShowsScopeBar(bool shows);
    const std::vector<std::string>& scopeButtonTitles() const { return scopeTitles_; }
    void setScopeButtonTitles(std::vector<std::string> titles);
    int selectedScopeButtonIndex() const { return scope_; }
    void setSelectedScopeButtonIndex(int index);
    UIBarStyle barStyle() const { return barStyle_; }
    void setBarStyle(UIBarStyle s) { barStyle_ = s; }
    const UIImagePtr& backgroundImage() const { return background_; }
    void setBackgroundImage(UIImagePtr i) { background_ = std::move(i); }
    // The picture behind the search field (null: the standard rounded field).
    const UIImagePtr& searchFieldBackgroundImage() const { return fieldBackground_; }
    void setSearchFieldBackgroundImage(UIImagePtr image);
    // The search icon at the field's left (null: none).
    const UIImagePtr& searchIconImage() const { return searchIcon_; }
    void setImageForSearchBarIcon(UIImagePtr image);
    UITextInputTraits& traits();

    std::shared_ptr<UISearchBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UISearchBarDelegate> d) { delegate_ = std::move(d); }

    // The parts (made on first use).
    std::shared_ptr<UITextField> textField();
    std::shared_ptr<UIButton> cancelButton();
    std::shared_ptr<UISegmentedControl> scopeBar();

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponderOrEditing() const;

    Size sizeThatFits(const Size& size) const override;
    void layoutSubviews() override;

  private:
    struct FieldDelegate;
    void build();

    std::string prompt_;
    bool showsCancel_ = false;
    bool showsScope_ = false;
    std::vector<std::string> scopeTitles_;
    int scope_ = 0;
    UIBarStyle barStyle_ = UIBarStyle::Default;
    UIImagePtr background_;
    UIImagePtr fieldBackground_;
    UIImagePtr searchIcon_;
    std::weak_ptr<UISearchBarDelegate> delegate_;
    std::shared_ptr<UIView> backgroundView_;
    std::shared_ptr<UITextField> field_;
    std::shared_ptr<UIButton> cancel_;
    std::shared_ptr<UISegmentedControl> scopeBar_;
    std::shared_ptr<FieldDelegate> fieldDelegate_;
    bool built_ = false;
};

}  // namespace platform::ui
