#include "platform/security/Cipher.h"

#include <openssl/err.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

namespace platform {

namespace {

const EVP_CIPHER* builtInCipher(Cipher::Algorithm algorithm, Cipher::Mode mode) {
    bool cbc = mode == Cipher::Mode::CBC;
    switch (algorithm) {
        case Cipher::Algorithm::TripleDES:
            return cbc ? EVP_des_ede3_cbc() : EVP_des_ede3_ecb();
        case Cipher::Algorithm::AES128:
            return cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
        case Cipher::Algorithm::AES256:
            return cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
    }
    return nullptr;
}

// The ciphers fetched from the providers once, for the life of the process: named through the
// built-in getters, OpenSSL would look each one up again, under locks, at every set-up, which
// costs more than enciphering a short packet. A cipher that cannot be fetched falls back to the
// built-in getter.
const EVP_CIPHER* evpCipher(Cipher::Algorithm algorithm, Cipher::Mode mode) {
    static const std::array<const EVP_CIPHER*, 6> fetched = [] {
        std::array<const EVP_CIPHER*, 6> table{};
        const char* names[6] = {"DES-EDE3-CBC", "DES-EDE3-ECB", "AES-128-CBC",
                                "AES-128-ECB",  "AES-256-CBC",  "AES-256-ECB"};
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = EVP_CIPHER_fetch(nullptr, names[i], nullptr);
        ERR_clear_error();
        return table;
    }();
    std::size_t row = algorithm == Cipher::Algorithm::TripleDES ? 0
                      : algorithm == Cipher::Algorithm::AES128  ? 1
                                                                : 2;
    const EVP_CIPHER* cipher = fetched[row * 2 + (mode == Cipher::Mode::CBC ? 0 : 1)];
    return cipher ? cipher : builtInCipher(algorithm, mode);
}

bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

std::string openSslReason(const char* what) {
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    std::string reason = what;
    if (code != 0) {
        char buf[256];
        ERR_error_string_n(code, buf, sizeof buf);
        reason += ": ";
        reason += buf;
    }
    return reason;
}

struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

// The last context set up on this thread for each direction, kept with its key schedule: the
// messaging kit enciphers every packet with the same session key, and deriving the schedule
// again for each short packet costs more than the packet's blocks. Such a context is only
// reused for the same cipher and the same key bytes, and is reset (IV and state) before use.
// The key copy is wiped when replaced and when the thread ends.
struct PreparedContext {
    Context ctx;
    const EVP_CIPHER* cipher = nullptr;
    Bytes key;

    ~PreparedContext() { forget(); }
    void forget() {
        ctx.reset();
        cipher = nullptr;
        if (!key.empty()) OPENSSL_cleanse(key.data(), key.size());
        key.clear();
    }
    bool holds(const EVP_CIPHER* c, ByteView k) const {
        return ctx && cipher == c && key.size() == k.size() &&
               std::equal(key.begin(), key.end(), k.data());
    }
};
thread_local PreparedContext tPrepared[2];  // [0] deciphering, [1] enciphering

}  // namespace

std::size_t Cipher::keySize(Algorithm algorithm) {
    switch (algorithm) {
        case Algorithm::TripleDES:
            return 24;
        case Algorithm::AES128:
            return 16;
        case Algorithm::AES256:
            return 32;
    }
    return 0;
}

std::size_t Cipher::blockSize(Algorithm algorithm) {
    return algorithm == Algorithm::TripleDES ? 8 : 16;
}

Bytes Cipher::keyFromText(std::string_view text, std::size_t size) {
    Bytes key(size, 0);
    std::copy_n(text.begin(), std::min(size, text.size()), key.begin());
    return key;
}

std::optional<Bytes> Cipher::encrypt(ByteView key, ByteView iv, ByteView data,
                                     std::string* error) const {
    return run(true, key, iv, data, error);
}

std::optional<Bytes> Cipher::decrypt(ByteView key, ByteView iv, ByteView data,
                                     std::string* error) const {
    return run(false, key, iv, data, error);
}

std::optional<Bytes> Cipher::run(bool encrypting, ByteView key, ByteView iv, ByteView data,
                                 std::string* error) const {
    const std::size_t block = blockSize();
    if (key.size() != keySize()) {
        fail(error, "key must be " + std::to_string(keySize()) + " bytes, got " +
                        std::to_string(key.size()));
        return std::nullopt;
    }
    Bytes zeroIv;
    const std::uint8_t* ivBytes = nullptr;
    if (mode_ == Mode::CBC) {
        if (iv.empty()) {
            zeroIv.assign(block, 0);
            ivBytes = zeroIv.data();
        } else if (iv.size() != block) {
            fail(error, "IV must be " + std::to_string(block) + " bytes, got " +
                            std::to_string(iv.size()));
            return std::nullopt;
        } else {
            ivBytes = iv.data();
        }
    } else if (!iv.empty()) {
        fail(error, "ECB mode takes no IV");
        return std::nullopt;
    }
    if ((padding_ == Padding::None || !encrypting) && data.size() % block != 0) {
        fail(error, "data is not a whole number of " + std::to_string(block) + "-byte blocks");
        return std::nullopt;
    }
    if (data.size() > static_cast<std::size_t>(INT_MAX) - 2 * block) {
        fail(error, "data too large");
        return std::nullopt;
    }

    const EVP_CIPHER* cipher = evpCipher(algorithm_, mode_);
    PreparedContext& prepared = tPrepared[encrypting ? 1 : 0];
    if (prepared.holds(cipher, key)) {
        // Same key: only the IV and the running state start again.
        if (EVP_CipherInit_ex(prepared.ctx.get(), nullptr, nullptr, nullptr, ivBytes,
                              encrypting ? 1 : 0) != 1) {
            prepared.forget();
            fail(error, openSslReason("cipher set-up failed"));
            return std::nullopt;
        }
    } else {
        prepared.forget();
        Context fresh(EVP_CIPHER_CTX_new());
        if (!fresh) {
            fail(error, "out of memory");
            return std::nullopt;
        }
        if (EVP_CipherInit_ex(fresh.get(), cipher, nullptr, key.data(), ivBytes,
                              encrypting ? 1 : 0) != 1) {
            fail(error, openSslReason("cipher set-up failed"));
            return std::nullopt;
        }
        prepared.ctx = std::move(fresh);
        prepared.cipher = cipher;
        prepared.key.assign(key.data(), key.data() + key.size());
    }
    EVP_CIPHER_CTX* ctx = prepared.ctx.get();
    EVP_CIPHER_CTX_set_padding(ctx, padding_ == Padding::PKCS7 ? 1 : 0);

    Bytes out(data.size() + block);
    int written = 0;
    if (EVP_CipherUpdate(ctx, out.data(), &written, data.data(),
                         static_cast<int>(data.size())) != 1) {
        prepared.forget();
        fail(error, openSslReason("cipher failed"));
        return std::nullopt;
    }
    int tail = 0;
    if (EVP_CipherFinal_ex(ctx, out.data() + written, &tail) != 1) {
        prepared.forget();
        fail(error, openSslReason(encrypting ? "cipher failed" : "bad padding or wrong key"));
        return std::nullopt;
    }
    out.resize(static_cast<std::size_t>(written + tail));
    return out;
}

}  // namespace platform
