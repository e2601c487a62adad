#include "KexIOSLib/base/KxlNetworkNotification.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"

namespace KexIOSLib {

namespace {
// The one observer identity of every block registration; nothing outside this file can name
// it, so those registrations are never removed.
const char kBlockObservers = 0;
}  // namespace

void processNotificatioin(const std::string& name, const void* observer,
                          NotificationSelector selector) {
    platform::NotificationCenter::defaultCenter().addObserver(observer, name, nullptr,
                                                              std::move(selector));
}

void processNotificatioin(const std::string& name, NotificationSelector block) {
    platform::NotificationCenter::defaultCenter().addObserver(
        &kBlockObservers, name, nullptr,
        [block = std::move(block)](const platform::Notification& note) {
            platform::dispatch::mainQueue()->sync([&] { block(note); });
        });
}

void postNotification(const std::string& name, const void* sender) {
    platform::NotificationCenter::defaultCenter().post(name, sender);
}

void removeObserver(const void* observer) {
    platform::NotificationCenter::defaultCenter().removeObserver(observer);
}

const void* KxlURLDownload(const platform::Notification& notification) {
    return notification.object;
}

}  // namespace KexIOSLib
