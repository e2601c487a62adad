#pragma once
// PmSearchBar: a search bar whose text field has the app's background picture and, on its
// left, the app's search icon. They are put on at every layout, before the system's.

#include <memory>

#include "platform/uikit/UISearchBar.h"

namespace application {

class PmSearchBar : public platform::ui::UISearchBar {
  public:
    static constexpr const char* kFieldBackground = "information_list_searchbar_bg.png";
    static constexpr const char* kSearchIcon = "information_list_search_logo.png";

    using UISearchBar::UISearchBar;
    static std::shared_ptr<PmSearchBar> create(
        const platform::ui::Rect& frame = platform::ui::Rect(0, 0, 320, kHeight));

    void layoutSubviews() override;
};

}  // namespace application
