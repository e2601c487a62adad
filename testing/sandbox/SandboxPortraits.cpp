#include "testing/sandbox/SandboxPortraits.h"

#include <random>

#include "platform/security/Digest.h"
#include "testing/sandbox/SandboxState.h"

namespace testing {

std::string SandboxPortraits::randomToken() {
    // Per thread: the connection threads draw at the same time.
    thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 2; ++i) {
        std::uint64_t bits = random();
        for (int d = 0; d < 16; ++d, bits >>= 4) token += kDigits[bits & 0xf];
    }
    return token;
}

SandboxPortraits::Upload SandboxPortraits::addUpload(std::string picture) {
    if (picture.empty() || picture.size() > kMaxPictureBytes) return {};
    std::string token = randomToken();
    std::lock_guard lock(mutex_);
    if (state_ && !state_->keepUpload(token, picture, kMaxUploads)) return {Outcome::NotKept, {}};
    uploads_.push_back({token, std::move(picture)});
    while (uploads_.size() > kMaxUploads) uploads_.pop_front();
    return {Outcome::Kept, std::move(token)};
}

std::optional<std::string> SandboxPortraits::picture(const std::string& token) const {
    std::lock_guard lock(mutex_);
    for (const Picture& p : uploads_)
        if (p.token == token) return p.bytes;
    for (const auto& [member, p] : portraits_)
        if (p.token == token) return p.bytes;
    return std::nullopt;
}

std::optional<std::string> SandboxPortraits::openSession(std::int32_t userID) {
    std::string clientId = "client-" + randomToken();
    std::string digest = platform::Digest::sha256Hex(clientId);
    std::lock_guard lock(mutex_);
    if (state_ && !state_->keepSession(userID, digest, kSessionsPerMember)) return std::nullopt;
    auto& list = sessions_[userID];
    list.push_back(digest);
    while (list.size() > kSessionsPerMember) list.pop_front();
    return clientId;
}

bool SandboxPortraits::isSession(std::int32_t userID, const std::string& clientId) const {
    if (clientId.empty()) return false;
    std::string digest = platform::Digest::sha256Hex(clientId);
    std::lock_guard lock(mutex_);
    auto found = sessions_.find(userID);
    if (found == sessions_.end()) return false;
    for (const std::string& s : found->second)
        if (s == digest) return true;
    return false;
}

SandboxPortraits::Outcome SandboxPortraits::setPortrait(std::int32_t userID,
                                                        const std::string& token) {
    std::lock_guard lock(mutex_);
    auto own = portraits_.find(userID);
    if (own != portraits_.end() && own->second.token == token) return Outcome::Kept;
    for (const Picture& p : uploads_) {
        if (p.token != token) continue;
        if (state_ && !state_->keepPortrait(userID, p.token, p.bytes)) return Outcome::NotKept;
        portraits_[userID] = p;
        return Outcome::Kept;
    }
    return Outcome::Refused;
}

std::optional<std::string> SandboxPortraits::portraitToken(std::int32_t userID) const {
    std::lock_guard lock(mutex_);
    auto found = portraits_.find(userID);
    if (found == portraits_.end()) return std::nullopt;
    return found->second.token;
}

void SandboxPortraits::keepIn(SandboxState* state) {
    std::lock_guard lock(mutex_);
    state_ = state;
}

void SandboxPortraits::restorePicture(std::int32_t owner, std::string token, std::string bytes) {
    std::lock_guard lock(mutex_);
    if (owner == 0) {
        uploads_.push_back({std::move(token), std::move(bytes)});
        while (uploads_.size() > kMaxUploads) uploads_.pop_front();
    } else {
        portraits_[owner] = {std::move(token), std::move(bytes)};
    }
}

void SandboxPortraits::restoreSession(std::int32_t userID, std::string clientDigest) {
    std::lock_guard lock(mutex_);
    auto& list = sessions_[userID];
    list.push_back(std::move(clientDigest));
    while (list.size() > kSessionsPerMember) list.pop_front();
}

}  // namespace testing
