#include "tpvlib/Utilities/TpvTextPool.h"

#include "platform/foundation/Bundle.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace tpvlib {

std::optional<std::string> TpvTextPool::localizedStringForKey(std::string_view key,
                                                              std::string_view alter) {
    std::shared_ptr<platform::Bundle> bundle = TpvCommonUtils::getBundle();
    if (!bundle) return std::nullopt;
    return bundle->localizedString(key, alter);
}

std::string TpvTextPool::textForKey(std::string_view key) {
    return localizedStringForKey(key).value_or(std::string());
}

}  // namespace tpvlib
