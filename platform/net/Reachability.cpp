#include "platform/net/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <mutex>

namespace platform {
namespace {

std::mutex gMutex;
std::optional<Reachability::Status> gOverride;

Reachability::Status systemStatus() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return Reachability::Status::NotReachable;
    Reachability::Status status = Reachability::Status::NotReachable;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr) continue;
        const int family = it->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        const unsigned flags = it->ifa_flags;
        if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) {
            status = Reachability::Status::ReachableViaWiFi;
            break;
        }
    }
    ::freeifaddrs(list);
    return status;
}

}  // namespace

Reachability::Status Reachability::currentStatus() {
    {
        std::lock_guard lock(gMutex);
        if (gOverride) return *gOverride;
    }
    return systemStatus();
}

void Reachability::setOverride(std::optional<Status> status) {
    std::lock_guard lock(gMutex);
    gOverride = status;
}

}  // namespace platform
