#include "KexIOSLib/base/KexIOSLibArray.h"

#include <optional>

#include "platform/foundation/Bundle.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"

namespace KexIOSLib {

namespace {

using platform::ui::UIView;

std::optional<std::string> textOf(UIView& view) {
    if (auto* l = dynamic_cast<platform::ui::UILabel*>(&view)) return l->text();
    if (auto* f = dynamic_cast<platform::ui::UITextField*>(&view)) return f->text();
    if (auto* t = dynamic_cast<platform::ui::UITextView*>(&view)) return t->text();
    if (auto* s = dynamic_cast<platform::ui::UISearchBar*>(&view)) return s->text();
    return std::nullopt;
}

bool setTextOf(UIView& view, std::string text) {
    if (auto* l = dynamic_cast<platform::ui::UILabel*>(&view)) {
        l->setText(std::move(text));
    } else if (auto* f = dynamic_cast<platform::ui::UITextField*>(&view)) {
        f->setText(std::move(text));
    } else if (auto* t = dynamic_cast<platform::ui::UITextView*>(&view)) {
        t->setText(std::move(text));
    } else if (auto* s = dynamic_cast<platform::ui::UISearchBar*>(&view)) {
        s->setText(std::move(text));
    } else {
        return false;
    }
    return true;
}

std::string localized(const std::string& key) {
    auto bundle = platform::Bundle::mainBundle();
    return bundle ? bundle->localizedString(key) : key;
}

}  // namespace

void fillViewCollectionWithTexts(const ViewCollection& views,
                                 const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < views.size() && i < texts.size(); ++i) {
        if (views[i]) setTextOf(*views[i], texts[i]);
    }
}

void localizeViewCollection(const ViewCollection& views) {
    for (const auto& view : views) {
        if (!view) continue;
        if (auto text = textOf(*view)) setTextOf(*view, localized(*text));
    }
}

void localizeUILabels(const ViewCollection& views) { localizeViewCollection(views); }

void localizeUILabelsWithKeys(const ViewCollection& views, const std::vector<std::string>& keys) {
    for (std::size_t i = 0; i < views.size() && i < keys.size(); ++i) {
        if (views[i]) setTextOf(*views[i], localized(keys[i]));
    }
}

platform::Array mappedArrayUsingBlock(
    const platform::Array& items, const std::function<platform::Value(const platform::Value&)>& f) {
    platform::Array out;
    for (const auto& item : items) {
        platform::Value mapped = f(item);
        if (!mapped.isAbsent()) out.push_back(std::move(mapped));
    }
    return out;
}

}  // namespace KexIOSLib
