#pragma once
// TpvLogRedactor: masks secrets in a line before it goes into the debug log (the connector logs
// the URL of a failed GET and the body of a failed POST, and the log files are uploaded). The
// rules are the platform's, which every log line goes through (platform/foundation/LogRedaction.h).

#include <string>
#include <string_view>

#include "platform/foundation/LogRedaction.h"

namespace tpvlib {

class TpvLogRedactor {
  public:
    static constexpr std::string_view kMask = platform::kRedactionMask;

    static std::string redactSecrets(std::string_view line) { return platform::redactSecrets(line); }
    // Whether a key names a secret.
    static bool isSecretKey(std::string_view key) { return platform::isSecretKey(key); }
};

}  // namespace tpvlib
