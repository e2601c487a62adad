#pragma once
// VocenGeneralDelegate: what the application hears of its session (listener type 0). Every
// operation is optional: the defaults do nothing. Friends, rooms list, media and notice-list
// operations join with the portal client.

#include <cstdint>

#include "Vocen/Dispatch/VocenListener.h"

namespace vocen {

class VocenGeneralDelegate : public virtual VocenListener {
  public:
    // isRelogin: the kit logged in again by itself after losing the connection.
    virtual void onLoginSuccess(bool /*isRelogin*/) {}
    // 0 an answer came too late, 1 refused by a server, 3 the connection failed.
    virtual void onLoginFailed(std::int32_t /*errorCode*/) {}
    virtual void onLoginCanceled() {}
    // 0 too-late answer or the answer to our own logout, 2 forced out, 3 connection broke.
    virtual void onLogout(std::int32_t /*reason*/) {}
    virtual void onNewNotice() {}
};

}  // namespace vocen
