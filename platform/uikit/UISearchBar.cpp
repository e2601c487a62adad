#include "platform/uikit/UISearchBar.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UIStyle.h"
#include "platform/uikit/UITextField.h"

namespace platform::ui {

namespace {

// A scope bar is shown while it is asked for and has scopes to show.
bool scopeBarIsShown(const UISearchBar& bar) {
    return bar.showsScopeBar() && !bar.scopeButtonTitles().empty();
}

}  // namespace

// The bar's background, found by class name.
class UISearchBarBackground : public UIView {
  public:
    using UIView::UIView;

    // The bar's own background image, or the style's bar.
    void drawRect(const Rect&) override {
        auto* gc = graphics::GraphicsContext::current();
        if (!gc) return;
        auto bar = std::dynamic_pointer_cast<UISearchBar>(superview());
        UIStyle::current().drawSearchBarBackground(*gc, bar.get(), bounds());
    }
};

struct UISearchBar::FieldDelegate : UITextFieldDelegate {
    std::weak_ptr<UIView> bar;
    std::shared_ptr<UISearchBar> owner() const {
        return std::static_pointer_cast<UISearchBar>(bar.lock());
    }
    bool textFieldShouldBeginEditing(UITextField&) override {
        auto b = owner();
        auto d = b ? b->delegate() : nullptr;
        return !d || d->searchBarShouldBeginEditing(*b);
    }
    void textFieldDidBeginEditing(UITextField&) override {
        auto b = owner();
        if (auto d = b ? b->delegate() : nullptr) d->searchBarTextDidBeginEditing(*b);
    }
    bool textFieldShouldEndEditing(UITextField&) override {
        auto b = owner();
        auto d = b ? b->delegate() : nullptr;
        return !d || d->searchBarShouldEndEditing(*b);
    }
    void textFieldDidEndEditing(UITextField&) override {
        auto b = owner();
        if (auto d = b ? b->delegate() : nullptr) d->searchBarTextDidEndEditing(*b);
    }
    bool textFieldShouldChangeCharactersInRange(UITextField&, NSRange range,
                                                const std::string& text) override {
        auto b = owner();
        auto d = b ? b->delegate() : nullptr;
        return !d || d->searchBarShouldChangeTextInRange(*b, range, text);
    }
    bool textFieldShouldReturn(UITextField&) override {
        auto b = owner();
        if (auto d = b ? b->delegate() : nullptr) d->searchBarSearchButtonClicked(*b);
        return false;
    }
};

UISearchBar::UISearchBar() : UISearchBar(Rect(0, 0, 320, kHeight)) {}

UISearchBar::UISearchBar(const Rect& frame) : UIView(frame) {
    backgroundView_ = std::make_shared<UISearchBarBackground>();
    field_ = std::make_shared<UITextField>();
    field_->traits().returnKeyType = UIReturnKeyType::Search;
    field_->setBorderStyle(UITextBorderStyle::RoundedRect);
    // The search field offers its clear button whenever it holds text.
    field_->setClearButtonMode(UITextFieldViewMode::Always);
    fieldDelegate_ = std::make_shared<FieldDelegate>();
    field_->setDelegate(fieldDelegate_);
}

UISearchBar::~UISearchBar() = default;

std::shared_ptr<UISearchBar> UISearchBar::create(const Rect& frame) {
    auto bar = std::make_shared<UISearchBar>(frame);
    bar->build();
    return bar;
}

void UISearchBar::build() {
    if (built_) return;
    auto self = std::static_pointer_cast<UIView>(weak_from_this().lock());
    if (!self) return;
    built_ = true;
    fieldDelegate_->bar = self;
    std::weak_ptr<UIView> weak = self;
    field_->addAction(
        [weak](UIControl& c) {
            auto bar = std::static_pointer_cast<UISearchBar>(weak.lock());
            auto d = bar ? bar->delegate() : nullptr;
            if (d) d->searchBarTextDidChange(*bar, static_cast<UITextField&>(c).text());
        },
        UIControlEventEditingChanged);
    insertSubview(backgroundView_, 0);
    addSubview(field_);
    layoutSubviews();
}

std::string UISearchBar::text() const { return field_->text(); }

void UISearchBar::setText(std::string text) { field_->setText(std::move(text)); }

std::string UISearchBar::placeholder() const { return field_->placeholder(); }

void UISearchBar::setPlaceholder(std::string p) { field_->setPlaceholder(std::move(p)); }

UITextInputTraits& UISearchBar::traits() { return field_->traits(); }

void UISearchBar::setSearchFieldBackgroundImage(UIImagePtr image) {
    fieldBackground_ = std::move(image);
    field_->setBackground(fieldBackground_);
    field_->setBorderStyle(fieldBackground_ ? UITextBorderStyle::None
                                            : UITextBorderStyle::RoundedRect);
}

void UISearchBar::setImageForSearchBarIcon(UIImagePtr image) {
    searchIcon_ = std::move(image);
    if (!searchIcon_) {
        field_->setLeftView(nullptr);
        return;
    }
    auto icon = std::make_shared<UIImageView>(searchIcon_);
    const Size size = searchIcon_->size();
    // The icon with a little room either side.
    icon->setFrame(Rect(0, 0, size.width + 10, size.height));
    icon->setContentMode(graphics::ContentMode::Center);
    field_->setLeftView(icon);
    field_->setLeftViewMode(UITextFieldViewMode::Always);
}

std::shared_ptr<UITextField> UISearchBar::textField() {
    build();
    return field_;
}

std::shared_ptr<UIButton> UISearchBar::cancelButton() {
    build();
    if (!cancel_) {
        cancel_ = std::make_shared<UIButton>(Rect(0, 0, 60, 30));
        cancel_->setTitle("取消", UIControlStateNormal);
        std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(weak_from_this().lock());
        cancel_->addAction(
            [weak](UIControl&) {
                auto bar = std::static_pointer_cast<UISearchBar>(weak.lock());
                auto d = bar ? bar->delegate() : nullptr;
                if (d) d->searchBarCancelButtonClicked(*bar);
            },
            UIControlEventTouchUpInside);
        cancel_->setHidden(!showsCancel_);
        addSubview(cancel_);
        layoutSubviews();
    }
    return cancel_;
}

std::shared_ptr<UISegmentedControl> UISearchBar::scopeBar() {
    build();
    if (!scopeBar_) {
        scopeBar_ = std::make_shared<UISegmentedControl>(scopeTitles_);
        scopeBar_->setSelectedSegmentIndex(scope_);
        std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(weak_from_this().lock());
        scopeBar_->addAction(
            [weak](UIControl& c) {
                auto bar = std::static_pointer_cast<UISearchBar>(weak.lock());
                if (!bar) return;
                bar->scope_ = static_cast<UISegmentedControl&>(c).selectedSegmentIndex();
                if (auto d = bar->delegate()) {
                    d->searchBarSelectedScopeButtonIndexDidChange(*bar, bar->scope_);
                }
            },
            UIControlEventValueChanged);
        scopeBar_->setHidden(!scopeBarIsShown(*this));
        addSubview(scopeBar_);
        layoutSubviews();
    }
    return scopeBar_;
}

void UISearchBar::setShowsCancelButton(bool shows, bool) {
    showsCancel_ = shows;
    if (shows || cancel_) cancelButton()->setHidden(!shows);
    layoutSubviews();
}

void UISearchBar::setShowsScopeBar(bool shows) {
    showsScope_ = shows;
    // A scope bar without scopes has nothing to show.
    if (scopeBarIsShown(*this) || scopeBar_) scopeBar()->setHidden(!scopeBarIsShown(*this));
    layoutSubviews();
}

void UISearchBar::setScopeButtonTitles(std::vector<std::string> titles) {
    scopeTitles_ = std::move(titles);
    if (scopeBar_) {
        scopeBar_->removeAllSegments();
        for (std::size_t i = 0; i < scopeTitles_.size(); ++i) {
            scopeBar_->insertSegmentWithTitle(scopeTitles_[i], int(i));
        }
        scopeBar_->setSelectedSegmentIndex(scope_);
    }
    setShowsScopeBar(showsScope_);
}

void UISearchBar::setSelectedScopeButtonIndex(int index) {
    scope_ = index;
    if (scopeBar_) scopeBar_->setSelectedSegmentIndex(index);
}

bool UISearchBar::becomeFirstResponder() { return textField()->becomeFirstResponder(); }

bool UISearchBar::resignFirstResponder() { return field_->resignFirstResponder(); }

bool UISearchBar::isFirstResponderOrEditing() const { return field_->isFirstResponder(); }

Size UISearchBar::sizeThatFits(const Size&) const {
    // A search bar spans what holds it (the screen before it is placed), at the standard
    // height, twice that with its scopes.
    auto holder = superview();
    double width =
        holder ? holder->bounds().size.width : UIScreen::mainScreen().bounds().size.width;
    return {width, scopeBarIsShown(*this) ? 2 * kHeight : kHeight};
}

void UISearchBar::layoutSubviews() {
    build();
    Rect b = bounds();
    backgroundView_->setFrame(b);
    double right = b.size.width - 6;
    if (cancel_ && showsCancel_) {
        // The bar's tint (or the system's blue) reads on any bar background, light or dark.
        cancel_->setTitleColor(tintColor().value_or(UIColor::fromRGB8(0, 122, 255)),
                               UIControlStateNormal);
        cancel_->setFrame(Rect(right - 60, 7, 60, 30));
        right -= 66;
    }
    field_->setFrame(Rect(6, 7, std::max(0.0, right - 6), 30));
    if (scopeBar_ && scopeBarIsShown(*this))
        scopeBar_->setFrame(Rect(6, kHeight + 7, b.size.width - 12, 30));
}

}  // namespace platform::ui
