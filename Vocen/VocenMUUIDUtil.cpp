#include "Vocen/VocenMUUIDUtil.h"

#include "platform/security/UUID.h"

namespace vocen {

std::string VocenMUUIDUtil::generateUUID() { return platform::UUID::randomString(); }

}  // namespace vocen
