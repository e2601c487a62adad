#include "platform/security/FileCredentialStore.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/foundation/Value.h"
#include "platform/security/SecretBox.h"
#include "platform/foundation/FileUtil.h"
#include "platform/security/SecureRandom.h"

namespace platform {

namespace {

// A credential file is a few kilobytes; anything far larger is not ours.
constexpr off_t kMaxFileSize = 4 * 1024 * 1024;

bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

std::string parentOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Bytes that held secrets are wiped before their memory is given back.
struct WipedBytes {
    Bytes bytes;
    ~WipedBytes() {
        if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    }
};

struct WipedString {
    std::string text;
    ~WipedString() {
        if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
    }
};

// Makes the folder (and missing parents, private too) and insists that it is a real folder of
// ours that nobody else may enter.
bool ensurePrivateFolder(const std::string& folder, std::string* error) {
    if (folder.empty()) return fail(error, "no credential folder given");
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT) return fail(error, systemError("cannot inspect", folder));
        std::string parent = parentOf(folder);
        if (parent != folder && !ensurePrivateFolder(parent, error)) {
            // A parent that exists but is not ours (such as /tmp) is fine for a parent.
            struct stat pst {};
            if (stat(parent.c_str(), &pst) != 0 || !S_ISDIR(pst.st_mode)) return false;
        }
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            return fail(error, systemError("cannot create", folder));
        }
        if (lstat(folder.c_str(), &st) != 0) {
            return fail(error, systemError("cannot inspect", folder));
        }
    }
    if (!S_ISDIR(st.st_mode)) return fail(error, folder + " is not a real folder");
    if (st.st_uid != geteuid()) return fail(error, folder + " belongs to another user");
    if ((st.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0) {
        return fail(error, systemError("cannot restrict", folder));
    }
    if (error) error->clear();
    return true;
}

enum class ReadResult { Ok, Missing, Failed };

ReadResult readPrivateFile(const std::string& path, Bytes& out, std::string* error) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        fail(error, systemError("cannot open", path));
        return ReadResult::Failed;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    if (!ok || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_size > kMaxFileSize) {
        close(fd);
        fail(error, path + " is not a credential file of this user");
        return ReadResult::Failed;
    }
    if ((st.st_mode & 0077) != 0) fchmod(fd, 0600);
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            fail(error, systemError("cannot read", path));
            return ReadResult::Failed;
        }
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return ReadResult::Ok;
}

bool writePrivateFileAtomically(const std::string& path, ByteView data, std::string* error) {
    // The shared writer creates the file readable by the user alone and renames it into place.
    return writeFileAtomically(path, Bytes(data.data(), data.data() + data.size()), error);
}

}  // namespace

FileCredentialStore::FileCredentialStore(std::string folder, std::string keyFilePath)
    : folder_(std::move(folder)), keyFilePath_(std::move(keyFilePath)) {
    if (keyFilePath_.empty()) keyFilePath_ = folder_ + "/" + kKeyFileName;
}

FileCredentialStore::~FileCredentialStore() = default;

std::string FileCredentialStore::dataFilePath() const { return folder_ + "/" + kDataFileName; }

namespace {

using Items = std::map<std::pair<std::string, std::string>, std::string>;

// The sealed content: "PCS1", a u32 count, then per item the service, account and secret, each
// a u32 length (little-endian) followed by its bytes.
constexpr char kMagic[4] = {'P', 'C', 'S', '1'};

void putText(Bytes& out, const std::string& text) {
    auto n = static_cast<std::uint32_t>(text.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    out.insert(out.end(), text.begin(), text.end());
}

bool getText(const Bytes& in, std::size_t& pos, std::string& text) {
    if (in.size() - pos < 4) return false;
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(in[pos + i]) << (8 * i);
    pos += 4;
    if (in.size() - pos < n) return false;
    text.assign(in.begin() + static_cast<std::ptrdiff_t>(pos),
                in.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
    return true;
}

Bytes encodeItems(const Items& items) {
    Bytes out(kMagic, kMagic + 4);
    auto n = static_cast<std::uint32_t>(items.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    for (const auto& [key, secret] : items) {
        putText(out, key.first);
        putText(out, key.second);
        putText(out, secret);
    }
    return out;
}

std::optional<Items> decodeItems(const Bytes& in) {
    if (in.size() < 8 || !std::equal(kMagic, kMagic + 4, in.begin())) return std::nullopt;
    std::uint32_t count = 0;
    for (int i = 0; i < 4; ++i) count |= static_cast<std::uint32_t>(in[4 + i]) << (8 * i);
    std::size_t pos = 8;
    Items items;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string service, account;
        WipedString secret;
        if (!getText(in, pos, service) || !getText(in, pos, account) ||
            !getText(in, pos, secret.text)) {
            return std::nullopt;
        }
        items[{std::move(service), std::move(account)}] = secret.text;
    }
    if (pos != in.size()) return std::nullopt;
    return items;
}

void wipe(Items& items) {
    for (auto& entry : items) {
        if (!entry.second.empty()) OPENSSL_cleanse(entry.second.data(), entry.second.size());
    }
}

// Secrets held while an operation runs, wiped when it ends.
struct WipedItems {
    Items items;
    ~WipedItems() { wipe(items); }
};

std::optional<Bytes> loadKey(const std::string& keyPath, bool create, std::string* error) {
    Bytes key;
    switch (readPrivateFile(keyPath, key, error)) {
        case ReadResult::Ok:
            if (key.size() != SecretBox::kKeySize) {
                fail(error, "credential key file is damaged");
                return std::nullopt;
            }
            return key;
        case ReadResult::Failed:
            return std::nullopt;
        case ReadResult::Missing:
            break;
    }
    if (!create) {
        fail(error, "credential key file is missing");
        return std::nullopt;
    }
    if (!ensurePrivateFolder(parentOf(keyPath), error)) return std::nullopt;
    auto fresh = SecureRandom::bytes(SecretBox::kKeySize);
    if (!fresh) {
        fail(error, "random generator failed");
        return std::nullopt;
    }
    if (!writePrivateFileAtomically(keyPath, *fresh, error)) return std::nullopt;
    return fresh;
}

bool load(const std::string& dataPath, const std::string& keyPath, Items& items,
          std::string* error) {
    Bytes sealed;
    switch (readPrivateFile(dataPath, sealed, error)) {
        case ReadResult::Missing:
            return true;
        case ReadResult::Failed:
            return false;
        case ReadResult::Ok:
            break;
    }
    auto key = loadKey(keyPath, false, error);
    if (!key) return false;
    WipedBytes wipedKey{std::move(*key)};
    std::string why;
    auto plain = SecretBox::open(wipedKey.bytes, sealed, &why);
    if (!plain) return fail(error, "credential file cannot be read: " + why);
    WipedBytes wipedPlain{std::move(*plain)};
    auto decoded = decodeItems(wipedPlain.bytes);
    if (!decoded) return fail(error, "credential file has an unknown layout");
    items = std::move(*decoded);
    return true;
}

bool save(const std::string& dataPath, const std::string& keyPath, const Items& items,
          std::string* error) {
    auto key = loadKey(keyPath, true, error);
    if (!key) return false;
    WipedBytes wipedKey{std::move(*key)};
    WipedBytes plain{encodeItems(items)};
    auto sealed = SecretBox::seal(wipedKey.bytes, plain.bytes, error);
    if (!sealed) return false;
    return writePrivateFileAtomically(dataPath, *sealed, error);
}

}  // namespace

bool FileCredentialStore::set(std::string_view service, std::string_view account,
                              std::string_view secret, std::string* error) {
    std::lock_guard lock(mutex_);
    if (error) error->clear();
    if (!ensurePrivateFolder(folder_, error)) return false;
    WipedItems loaded;
    if (!load(dataFilePath(), keyFilePath_, loaded.items, error)) return false;
    loaded.items[{std::string(service), std::string(account)}] = std::string(secret);
    return save(dataFilePath(), keyFilePath_, loaded.items, error);
}

std::optional<std::string> FileCredentialStore::get(std::string_view service,
                                                    std::string_view account, std::string* error) {
    std::lock_guard lock(mutex_);
    if (error) error->clear();
    WipedItems loaded;
    if (!load(dataFilePath(), keyFilePath_, loaded.items, error)) return std::nullopt;
    auto it = loaded.items.find({std::string(service), std::string(account)});
    if (it == loaded.items.end()) return std::nullopt;
    return it->second;
}

bool FileCredentialStore::remove(std::string_view service, std::string_view account,
                                 std::string* error) {
    std::lock_guard lock(mutex_);
    if (error) error->clear();
    WipedItems loaded;
    if (!load(dataFilePath(), keyFilePath_, loaded.items, error)) return false;
    auto it = loaded.items.find({std::string(service), std::string(account)});
    if (it == loaded.items.end()) return true;
    OPENSSL_cleanse(it->second.data(), it->second.size());
    loaded.items.erase(it);
    return save(dataFilePath(), keyFilePath_, loaded.items, error);
}

bool FileCredentialStore::reset(std::string* error) {
    std::lock_guard lock(mutex_);
    if (error) error->clear();
    if (unlink(dataFilePath().c_str()) != 0 && errno != ENOENT) {
        return fail(error, systemError("cannot remove", dataFilePath()));
    }
    return true;
}

}  // namespace platform
