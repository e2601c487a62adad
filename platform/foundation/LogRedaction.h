#pragma once
// LogRedaction: masks secrets in a line before it is logged. Log lines carry URLs, request
// bodies and reply envelopes, and the log files are uploaded to the error-log endpoint; so the
// value of every key that names a secret becomes "***" and the rest of the line stays as it was.
//
// A key names a secret when its name (in any letter case) contains "password" or "pswd"
// (password, oldPassword, userPswd, ...), "session" (sessionId, session, sessionkey, ...),
// "ukey" or "userkey" (the portal's user key, as a header or a field), or "clientid" (the
// client id a sign-in hands out, which every later request carries as the member's: clientID,
// clientId).
//
// The key/value forms recognised are the ones our requests and logs carry:
//   JSON               "password":"abc"   "password" : 123   {\"password\":\"abc\"}
//   query and form     password=abc&x=1   (also percent-encoded JSON: %22password%22%3A%22abc%22)
//                      (a query value runs to the next real "&": an escaped "%26" is part of
//                      the secret)
//   header             UKEY: abc
//   multipart field    name="password"<blank line>abc<line break>   (line breaks may appear as
//                      the log's "^||^" marks)
// and the password of a URL's user information: ftp://user:abc@host becomes
// ftp://user:***@host.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::string_view kRedactionMask = "***";

std::string redactSecrets(std::string_view line);

// The longest line, in bytes, that a log writes (a request address holding a pasted text can
// run to megabytes). A longer line keeps its start, cut before a UTF-8 character, and ends with
// " [… N bytes left out]", all within the bound. Each line of a text is cut on its own.
inline constexpr std::size_t kMaxLogLineBytes = 4096;
std::string cutLongLines(std::string_view text, std::size_t bound = kMaxLogLineBytes);
// What every log writer writes of a caller's text: long lines cut, secrets masked.
std::string logSafeText(std::string_view text);
// Whether a key names a secret.
bool isSecretKey(std::string_view key);

}  // namespace platform
