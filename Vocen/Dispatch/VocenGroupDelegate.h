#pragma once
// VocenGroupDelegate: what the application hears of group chats (listener type 3). It adds
// nothing to the one-to-one interface; being its own type lets the group list tell its
// listeners apart from one-to-one ones.

#include "Vocen/Dispatch/VocenSingleChatDelegate.h"

namespace vocen {

class VocenGroupDelegate : public VocenSingleChatDelegate {};

}  // namespace vocen
