#pragma once
// The requests of the marketing-event screens to the application server's EventService: the
// special part with the two URL keys every call carries, the GET address built from it, and
// the POST of a whole envelope. Main thread only.

#include <initializer_list>
#include <string>
#include <utility>

#include "platform/foundation/Value.h"

namespace application {

// {keyApiURL: the base URL, keyApiPrefix: the pattern} followed by the given entries.
platform::Value eventSpecial(
    std::initializer_list<std::pair<const std::string, platform::Value>> entries);
// The GET address of EventService/<method> with the common parameters and the special part.
std::string eventGetURL(const std::string& method, platform::Value special);
// "<base>/EventService/<method>", the address an envelope is posted to.
std::string eventPostURL(const std::string& method);
// The JSON bytes of {"common": the common parameters, "special": special}.
std::string eventEnvelope(const platform::Value& special);

}  // namespace application
