#pragma once
// Requests a test sends to the sandbox's servers itself, waiting for each answer.

#include <string>

#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLRequest.h"
#include "platform/foundation/Value.h"
#include "platform/security/Digest.h"
#include "testing/sandbox/Sandbox.h"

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

// The sample member with that login name signed in at the sandbox whose application server is
// at appBase, as the app signs in: the "common" part of his envelopes from then on, his id and
// his new session's client id (a group change is taken only with it). Null when the sign-in
// failed.
inline platform::Value signedInCommon(const std::string& appBase, const std::string& loginName) {
    for (const testing::Sandbox::Member& m : testing::Sandbox::sampleMembers()) {
        if (m.loginName != loginName) continue;
        const platform::Value envelope = platform::Value::dictionary(
            {{"common", platform::Value::dictionary()},
             {"special", platform::Value::dictionary(
                             {{"loginName", m.loginName},
                              {"password", platform::Digest::md5Hex(m.password)}})}});
        platform::URLRequest request(appBase + "/UserService/signIn", 10);
        request.setHTTPMethod("POST");
        request.setValue("application/json", "Content-Type");
        const std::string body = envelope.toJSON();
        request.setHTTPBody(platform::Bytes(body.begin(), body.end()));
        const auto reply = platform::Value::fromJSON(send(request).body);
        const platform::Value clientId =
            reply ? (*reply)["content"]["clientID"] : platform::Value();
        if (!clientId.isString() || clientId.stringValue().empty()) return platform::Value();
        return platform::Value::dictionary(
            {{"userId", std::to_string(m.userID)}, {"clientId", clientId}});
    }
    return platform::Value();
}

}  // namespace sandbox_requests
