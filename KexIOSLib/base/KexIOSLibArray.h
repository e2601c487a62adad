#pragma once
// Bulk operations on collections of views (labels, fields, buttons) and a map over arrays.
// A view "takes a text" when it has one to show and change: labels, text fields, text views
// and search bars. Other views are passed over.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform::ui {
class UIView;
}

namespace KexIOSLib {

using ViewCollection = std::vector<std::shared_ptr<platform::ui::UIView>>;

// View i gets text i, for i below the number of texts; the rest keep theirs.
void fillViewCollectionWithTexts(const ViewCollection& views,
                                 const std::vector<std::string>& texts);
// Every view's text is replaced by the localised text of that text as a key (the main bundle's
// default table; a missing key keeps the key itself).
void localizeViewCollection(const ViewCollection& views);
void localizeUILabels(const ViewCollection& views);
// View i gets the localised text of key i, for i below the number of keys.
void localizeUILabelsWithKeys(const ViewCollection& views, const std::vector<std::string>& keys);

// The function's results in order, leaving out absent ones.
platform::Array mappedArrayUsingBlock(
    const platform::Array& items, const std::function<platform::Value(const platform::Value&)>& f);

}  // namespace KexIOSLib
