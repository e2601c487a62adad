#pragma once
// KxlWCFHelper: calls of a JSON (WCF) service: the method's name appended to the service URL,
// the parameters as the JSON body, run with KxlHTTPURLConnection on the calling thread's run
// loop, the answer as a KxlDTResponse.

#include <string>

#include "KexIOSLib/network/KxlDTResponse.h"
#include "platform/foundation/URLRequest.h"
#include "platform/foundation/Value.h"

namespace KexIOSLib::network {

class KxlWCFHelper {
  public:
    static KxlDTResponse responseFromWCFServiceAtURL(const std::string& url,
                                                     const std::string& method,
                                                     const platform::Value& params);
    static KxlDTResponse responseFromRequest(const platform::URLRequest& request);
    static platform::Bytes dataFromRequest(const platform::URLRequest& request);
};

}  // namespace KexIOSLib::network
