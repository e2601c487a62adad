#include "Application/Project/Utils/EncryptUtil.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/Strings.h"
#include "platform/security/Base64.h"
#include "platform/security/Cipher.h"

namespace application {

namespace {

constexpr std::size_t kKeyLength = 24;
constexpr std::size_t kIVLength = 8;

platform::Bytes bytesOf(const std::string& text) {
    return platform::Bytes(text.begin(), text.end());
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

std::optional<std::string> EncryptUtil::TripleDES(const std::string& plainText,
                                                  int encryptOrDecrypt) {
    const platform::Settings& settings = platform::Settings::instance();
    const std::string key = settings.string("tripleDESKey");
    const std::string iv = settings.string("tripleDESIV");
    if (key.size() != kKeyLength || iv.size() != kIVLength) return std::nullopt;
    const platform::Cipher cipher = platform::Cipher::tripleDesCBC();

    if (encryptOrDecrypt == kEncrypt) {
        auto sealed = cipher.encrypt(bytesOf(key), bytesOf(iv), bytesOf(plainText));
        if (!sealed) return std::nullopt;
        return replaceAll(platform::Base64::encode(*sealed), "+", "%2B");
    }
    if (encryptOrDecrypt != kDecrypt) return std::nullopt;
    auto input = platform::Base64::decode(plainText);
    if (!input) return std::nullopt;
    auto opened = cipher.decrypt(bytesOf(key), bytesOf(iv), *input);
    if (!opened) return std::nullopt;
    std::string text(opened->begin(), opened->end());
    if (!platform::strings::isValidUTF8(text)) return std::nullopt;
    return text;
}

std::optional<platform::Bytes> EncryptUtil::TripleDESforNSData(const platform::Bytes& data,
                                                               int encryptOrDecrypt) {
    std::string text(data.begin(), data.end());
    if (!platform::strings::isValidUTF8(text)) return std::nullopt;
    auto result = TripleDES(text, encryptOrDecrypt);
    if (!result) return std::nullopt;
    return bytesOf(*result);
}

}  // namespace application
