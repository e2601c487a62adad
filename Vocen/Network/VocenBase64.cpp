#include "Vocen/Network/VocenBase64.h"

#include "platform/security/Base64.h"

namespace vocen {

platform::Bytes Base64Decode(std::string_view text) {
    return platform::Base64::decode(text).value_or(platform::Bytes());
}

}  // namespace vocen
