#pragma once
// VocenMSystemMsg: the user server's system notices (one instance, defaultSys(), registered
// with the hub as the system-message module when it is made). It holds no state.
//
//   15100 forced logout -> kForceLogout with its U2C_NOTIFY_FORCE_LOGOUT_T (the login state
//                          machine logs out and reports the connection lost)
//   15101 push message  -> kPushMessage with its U2C_NOTIFY_PUSH_MSG_T
// Notifications are posted on the default centre, object this service, user info {"param":
// the record's address, valid only during the post}. A packet that cannot be deciphered is
// dropped unreported.
//
// It also writes and reads the room invitation carried inside a one-to-one message's content
// (layout in VocenSystemMsgPackets.h). Texts are never cut to fit: an invitation whose text A
// is over 255 bytes or text B over 65535 bytes is not sent.
//
// Thread: the kit's thread (the main run loop).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "Vocen/Network/VocenMModule.h"
#include "platform/foundation/Value.h"

namespace vocen {

struct VocenRoomInviteNty;

class VocenMSystemMsg : public VocenMModule {
  public:
    static constexpr const char* kForceLogout = "notify_u_fclogout";
    static constexpr const char* kPushMessage = "notify_u_sys_pushmsg";
    // The content type byte of the one-to-one message that carries an invitation.
    static constexpr std::uint8_t kInviteContentType = 1;

    static std::shared_ptr<VocenMSystemMsg> defaultSys();
    // Unregisters and drops the instance (tests, kit shutdown).
    static void resetDefault();

    void messageHandleCenter(int command, std::span<std::uint8_t> packet, int flag) override;

    // Sends the invitation to its receiver as a one-to-one message, straight to the hub
    // (outside the single chat's send list). The hub's send result; 0 without a record, with
    // room 0, without text A, or with a text too long for its field.
    int enterRoomInvite(const VocenRoomInviteNty* invite);
    // The payload of an invitation; nullopt when it cannot be built (see enterRoomInvite()).
    static std::optional<platform::Bytes> invitePayload(const VocenRoomInviteNty& invite);
    // The content's first byte; 2 for an empty content.
    int getNotifyType(std::span<const std::uint8_t> content) const;
    // Reads a room invitation (type 0, first byte 0) into the record; false, record untouched,
    // otherwise. Fields the content is too short for keep their initial values.
    bool convertUnion2InviteNty(std::span<const std::uint8_t> content, int type,
                                VocenRoomInviteNty* record) const;

  private:
    VocenMSystemMsg() = default;
    void post(const char* name, const void* record);
};

}  // namespace vocen
