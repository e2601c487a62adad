#pragma once
// TpvTextPool: every user-visible text by key, in the language chosen at start-up. The texts
// live in the strings tables of the language folders (en.lproj, zh-Hans.lproj) of the
// application bundle, not in the program; TpvCommonUtils chooses the folder.

#include <optional>
#include <string>
#include <string_view>

namespace tpvlib {

class TpvTextPool {
  public:
    // The key's text in the current language. A missing key gives `alter`, or the key itself
    // when `alter` is empty, so a missing text shows its key. nullopt while no language bundle
    // is in force (before a language is applied, or after applying one without a folder);
    // screens show that as an empty text.
    static std::optional<std::string> localizedStringForKey(std::string_view key,
                                                            std::string_view alter = {});
    // The same, with "no bundle" read as the empty text: what a label shows.
    static std::string textForKey(std::string_view key);
};

}  // namespace tpvlib
