// Masking of password-like values in log lines.

#include <gtest/gtest.h>

#include "tpvlib/Network/TpvLogRedactor.h"

using tpvlib::TpvLogRedactor;

namespace {

// Feeds whole log lines to redactSecrets and compares the whole result, so a value left readable
// and a neighbouring field altered both fail. The lines carry the key and value as plain and
// escaped JSON, a query string, percent-encoded text and multipart form data. A second test asks
// isSecretKey about bare key names.
TEST(TpvLogRedactorTest, MasksEveryPasswordLikeValueAndKeepsTheRest) {
    // The mask has a fixed width and leaves the quoting as it was: 12345 turns into three bare
    // stars, "a\"b" into three stars inside its quotes, so the escaped quote must not end the
    // value early. An empty value gets no stars.
    struct Case {
        const char* line;
        const char* masked;
    } cases[] = {
        {"{\"password\":\"abc\",\"x\":1}", "{\"password\":\"***\",\"x\":1}"},
        {"{\"Password\" : \"a\\\"b\" , \"n\":2}", "{\"Password\" : \"***\" , \"n\":2}"},
        {"{\"oldPassword\":\"a\",\"newPassword\":\"b\",\"userPSWD\":\"c\"}",
         "{\"oldPassword\":\"***\",\"newPassword\":\"***\",\"userPSWD\":\"***\"}"},
        {"{\"password\":12345,\"y\":2}", "{\"password\":***,\"y\":2}"},
        {"{\"s\":\"{\\\"password\\\":\\\"abc\\\"}\"}",
         "{\"s\":\"{\\\"password\\\":\\\"***\\\"}\"}"},
        {"u=bob&password=s3cret&x=1", "u=bob&password=***&x=1"},
        {"ReqContent=%7B%22password%22%3A%22abc%22%7D",
         "ReqContent=%7B%22password%22%3A%22***%22%7D"},
        {"name=\"password\"\r^||^\r^||^abc\r^||^--B", "name=\"password\"\r^||^\r^||^***\r^||^--B"},
        {"name=\"pswd\"\n\nabc\n--B", "name=\"pswd\"\n\n***\n--B"},
        // Not key-value pairs: left alone.
        {"{\"text\":\"my password is long\"}", "{\"text\":\"my password is long\"}"},
        {"password", "password"},
        {"{\"password\":\"\"}", "{\"password\":\"\"}"},
        {"GET method url: http://h/x?a=1, http response code: 404",
         "GET method url: http://h/x?a=1, http response code: 404"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TpvLogRedactor::redactSecrets(c.line), c.masked) << c.line;
}

TEST(TpvLogRedactorTest, SecretKeys) {
    EXPECT_TRUE(TpvLogRedactor::isSecretKey("newPassword"));
    EXPECT_TRUE(TpvLogRedactor::isSecretKey("OAPSWD"));
    EXPECT_TRUE(TpvLogRedactor::isSecretKey("clientID"));
    EXPECT_TRUE(TpvLogRedactor::isSecretKey("clientId"));
    // "client" alone is no secret, though "clientID" and "clientId" are.
    EXPECT_FALSE(TpvLogRedactor::isSecretKey("loginName"));
    EXPECT_FALSE(TpvLogRedactor::isSecretKey("client"));
}

}  // namespace
