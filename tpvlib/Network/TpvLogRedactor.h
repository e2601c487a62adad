#pragma once
// TpvLogRedactor: masks secrets in a line before it goes into the debug log. The connector logs
// the URL of a failed GET and the body of a failed POST, and the log files are uploaded to the
// error-log endpoint; a sign-in or password-change body holds password digests, which are as
// good as the passwords. So the value of every key whose name contains "password" or "pswd"
// (in any letter case: password, oldPassword, newPassword, userPswd, ...) becomes "***", and the
// rest of the line stays as it was.
//
// The key/value forms recognised are the ones our requests carry:
//   JSON               "password":"abc"   "password" : 123   {\"password\":\"abc\"}
//   query and form     password=abc&x=1   (also percent-encoded JSON: %22password%22%3A%22abc%22)
//                      (a query value runs to the next real "&": an escaped "%26" is part of
//                      the secret)
//   multipart field    name="password"<blank line>abc<line break>   (line breaks may appear as
//                      the log's "^||^" marks)

#include <string>
#include <string_view>

namespace tpvlib {

class TpvLogRedactor {
  public:
    static constexpr std::string_view kMask = "***";

    static std::string redactSecrets(std::string_view line);
    // Whether a key names a secret.
    static bool isSecretKey(std::string_view key);
};

}  // namespace tpvlib
