#include "platform/net/Reachability.h"

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

struct Registry {
    std::mutex mutex;
    std::optional<Reachability::Status> simulated;
    // Started watchers and the loops they report on.
    std::vector<std::pair<std::weak_ptr<Reachability>, RunLoop*>> started;
};

Registry& registry() {
    static Registry r;
    return r;
}

bool isUsableAddress(const sockaddr* addr) {
    if (!addr) return false;
    if (addr->sa_family == AF_INET) return true;
    if (addr->sa_family == AF_INET6) {
        // A link-local address alone does not reach the internet.
        auto* in6 = reinterpret_cast<const sockaddr_in6*>(addr);
        return !IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr);
    }
    return false;
}

int openRoutingSocket() {
    int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return -1;
    sockaddr_nl addr{};
    addr.nl_family = AF_NETLINK;
    addr.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

struct Reachability::Impl {
    Callback reachable;
    Callback unreachable;
    RunLoop* loop = nullptr;
    int routingFd = -1;
    RunLoop::WatchId watch = 0;
    Status last = Status::NotReachable;
};

Reachability::Reachability() : impl_(std::make_unique<Impl>()) {}

Reachability::~Reachability() { stopNotifier(); }

std::shared_ptr<Reachability> Reachability::forInternetConnection() {
    return std::shared_ptr<Reachability>(new Reachability());
}

Reachability::Status Reachability::systemStatus() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return Status::NotReachable;
    Status status = Status::NotReachable;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        unsigned flags = i->ifa_flags;
        if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK) &&
            isUsableAddress(i->ifa_addr)) {
            status = Status::ViaWiFi;
            break;
        }
    }
    freeifaddrs(list);
    return status;
}

Reachability::Status Reachability::currentStatus() {
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        if (r.simulated) return *r.simulated;
    }
    return systemStatus();
}

void Reachability::setReachableCallback(Callback callback) {
    impl_->reachable = std::move(callback);
}

void Reachability::setUnreachableCallback(Callback callback) {
    impl_->unreachable = std::move(callback);
}

bool Reachability::startNotifier() {
    if (impl_->loop) return false;
    impl_->loop = &RunLoop::current();
    impl_->last = currentStatus();
    impl_->routingFd = openRoutingSocket();
    if (impl_->routingFd >= 0) {
        std::weak_ptr<Reachability> weak = weak_from_this();
        impl_->watch =
            impl_->loop->watchFd(impl_->routingFd, RunLoop::Readable, [weak](int fd, unsigned) {
                char buffer[8192];
                while (recv(fd, buffer, sizeof buffer, 0) > 0) {
                }
                if (auto self = weak.lock()) self->recheck();
            });
    }
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.started.emplace_back(weak_from_this(), impl_->loop);
    return true;
}

void Reachability::stopNotifier() {
    if (!impl_->loop) return;
    if (impl_->routingFd >= 0) {
        impl_->loop->unwatchFd(impl_->watch);
        close(impl_->routingFd);
        impl_->routingFd = -1;
    }
    impl_->loop = nullptr;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.started, [this](const auto& entry) {
        auto watcher = entry.first.lock();
        return !watcher || watcher.get() == this;
    });
}

void Reachability::recheck() {
    if (!impl_->loop) return;
    Status now = currentStatus();
    if (now == impl_->last) return;
    impl_->last = now;
    // A callback may drop the last outside reference to this watcher.
    auto keep = shared_from_this();
    if (now == Status::NotReachable) {
        if (impl_->unreachable) impl_->unreachable(*this);
    } else if (impl_->reachable) {
        impl_->reachable(*this);
    }
}

void Reachability::simulateStatus(Status status) { setSimulated(status); }

void Reachability::useSystemStatus() { setSimulated(std::nullopt); }

void Reachability::setSimulated(std::optional<Status> status) {
    Registry& r = registry();
    std::vector<std::pair<std::weak_ptr<Reachability>, RunLoop*>> targets;
    {
        std::lock_guard lock(r.mutex);
        r.simulated = status;
        targets = r.started;
    }
    for (auto& [weak, loop] : targets) {
        loop->post([weak = weak] {
            if (auto watcher = weak.lock()) watcher->recheck();
        });
    }
}

}  // namespace platform
