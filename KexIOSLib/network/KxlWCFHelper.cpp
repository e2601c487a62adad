#include "KexIOSLib/network/KxlWCFHelper.h"

#include "KexIOSLib/network/KxlHTTPURLConnection.h"
#include "KexIOSLib/network/KxlURLRequest.h"

namespace KexIOSLib::network {

KxlDTResponse KxlWCFHelper::responseFromWCFServiceAtURL(const std::string& url,
                                                        const std::string& method,
                                                        const platform::Value& params) {
    return responseFromRequest(POSTRequestToWCFServiceAtURLJSONParam(url, method, params));
}

KxlDTResponse KxlWCFHelper::responseFromRequest(const platform::URLRequest& request) {
    KxlHTTPURLConnection connection(request);
    connection.start();
    connection.waitForResponse();
    return KxlDTResponse(connection.responseStatusCode(), connection.responseData());
}

platform::Bytes KxlWCFHelper::dataFromRequest(const platform::URLRequest& request) {
    return KxlHTTPURLConnection::sendRequestSynchronizedly(request);
}

}  // namespace KexIOSLib::network
