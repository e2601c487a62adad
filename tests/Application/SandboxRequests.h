#pragma once
// Requests a test sends to the sandbox's servers itself, waiting for each answer.

#include <string>

#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLRequest.h"

namespace sandbox_requests {

struct Answer {
    int status = 0;  // 0: no answer
    std::string body;
};

// Sends the request on a connection of its own (closed after the answer) and waits for it.
inline Answer send(platform::URLRequest request) {
    request.setValue("close", "Connection");
    const auto result = platform::URLConnection::sendSynchronousRequest(request);
    Answer answer;
    if (result.response) answer.status = result.response->statusCode();
    answer.body.assign(result.data.begin(), result.data.end());
    return answer;
}

// A picture posted to the application server's upload page as a file of a form, as the app
// posts one.
inline Answer uploadPicture(const std::string& appBase, const std::string& picture) {
    platform::URLRequest request(appBase + "/UploadImage.aspx", 10);
    request.setHTTPMethod("POST");
    request.setValue("multipart/form-data; boundary=b0undary", "Content-Type");
    const std::string form =
        "--b0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.jpg\"\r\n"
        "Content-Type: image/jpeg\r\n\r\n" +
        picture + "\r\n--b0undary--\r\n";
    request.setHTTPBody(platform::Bytes(form.begin(), form.end()));
    return send(request);
}

}  // namespace sandbox_requests
