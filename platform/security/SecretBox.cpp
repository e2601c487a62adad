#include "platform/security/SecretBox.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>

#include "platform/security/SecureRandom.h"

namespace platform {

namespace {

struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

void setError(std::string* error, const char* message) {
    if (error) *error = message;
}

}  // namespace

std::optional<Bytes> SecretBox::seal(ByteView key, ByteView plaintext, std::string* error) {
    if (key.size() != kKeySize) {
        setError(error, "key must be 32 bytes");
        return std::nullopt;
    }
    if (plaintext.size() > static_cast<std::size_t>(INT_MAX)) {
        setError(error, "data too large");
        return std::nullopt;
    }
    auto nonce = SecureRandom::bytes(kNonceSize);
    if (!nonce) {
        setError(error, "random generator failed");
        return std::nullopt;
    }
    Context ctx(EVP_CIPHER_CTX_new());
    Bytes out(kNonceSize + plaintext.size() + kTagSize);
    std::copy(nonce->begin(), nonce->end(), out.begin());
    int written = 0;
    int tail = 0;
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce->data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out.data() + kNonceSize, &written, plaintext.data(),
                          static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out.data() + kNonceSize + written, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                            out.data() + kNonceSize + plaintext.size()) != 1) {
        setError(error, "encryption failed");
        return std::nullopt;
    }
    return out;
}

std::optional<Bytes> SecretBox::open(ByteView key, ByteView sealed, std::string* error) {
    if (key.size() != kKeySize) {
        setError(error, "key must be 32 bytes");
        return std::nullopt;
    }
    if (sealed.size() < kNonceSize + kTagSize ||
        sealed.size() > static_cast<std::size_t>(INT_MAX)) {
        setError(error, "sealed data has a wrong size");
        return std::nullopt;
    }
    const std::size_t length = sealed.size() - kNonceSize - kTagSize;
    Context ctx(EVP_CIPHER_CTX_new());
    Bytes out(length + 1);  // never a zero-sized buffer for OpenSSL to write into
    Bytes tag(sealed.end() - kTagSize, sealed.end());
    int written = 0;
    int tail = 0;
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), sealed.data()) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out.data(), &written, sealed.data() + kNonceSize,
                          static_cast<int>(length)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize),
                            tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out.data() + written, &tail) != 1) {
        setError(error, "data was changed or the key is wrong");
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

}  // namespace platform
