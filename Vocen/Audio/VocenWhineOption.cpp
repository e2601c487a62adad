#include "Vocen/Audio/VocenWhineOption.h"

#include <array>

namespace vocen {

std::shared_ptr<const VocenWhineOption> VocenWhineOption::builtInOption(unsigned index) {
    // Built once, on first use, and shared by every caller from then on.
    static const auto presets = [] {
        constexpr int kPitches[] = {0, -5, -8, 7, 4, -3};
        std::array<std::shared_ptr<const VocenWhineOption>, 6> table;
        for (std::size_t i = 0; i < table.size(); ++i) {
            table[i] = std::make_shared<const VocenWhineOption>(kPitches[i], 0.0f);
        }
        return table;
    }();
    return index < presets.size() ? presets[index] : nullptr;
}

}  // namespace vocen
