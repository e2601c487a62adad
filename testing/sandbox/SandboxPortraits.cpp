#include "testing/sandbox/SandboxPortraits.h"

#include <algorithm>

#include "platform/foundation/Value.h"
#include "platform/security/Digest.h"
#include "testing/messaging/StandInLoginServer.h"
#include "testing/sandbox/SandboxState.h"

namespace testing {

std::string SandboxPortraits::randomToken() {
    // A client id is a member's session and a token the only way to a picture: both are drawn
    // as the messaging keys are, so that none can be worked out from others handed out.
    return standin::StandInLoginServer::freshUserKey();
}

SandboxPortraits::Upload SandboxPortraits::addUpload(std::string picture) {
    if (picture.empty() || picture.size() > kMaxPictureBytes) return {};
    std::string token = randomToken();
    if (token.empty()) return {Outcome::NotKept, {}};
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
    const std::string drawn = randomToken();
    if (drawn.empty()) return std::nullopt;
    std::string clientId = "client-" + drawn;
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

SandboxPortraits::Standing SandboxPortraits::standingOf(const platform::Value& common) const {
    // A member is named by his id in digits; anything else names nobody.
    const std::string user = common["userId"].isNumber()
                                 ? std::to_string(common["userId"].intValue())
                                 : common["userId"].stringValue();
    const bool digits = !user.empty() && user.size() <= 9 &&
                        std::all_of(user.begin(), user.end(),
                                    [](char c) { return c >= '0' && c <= '9'; });
    const std::int32_t userID = digits ? std::stoi(user) : 0;
    if (userID <= 0 || std::to_string(userID) != user) return Standing::Nobody;
    if (!common.contains("clientId")) return Standing::Named;
    const platform::Value& clientId = common["clientId"];
    return clientId.isString() && isSession(userID, clientId.stringValue()) ? Standing::Signed
                                                                             : Standing::Refused;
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
