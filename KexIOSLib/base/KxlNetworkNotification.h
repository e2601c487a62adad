#pragma once
// Notification shortcuts on the default notification centre. Observers registered here hear a
// name from any sender. The block form runs its function on the main queue (inline when the
// post is made on the main thread, else the poster waits for it) and cannot be removed: use it
// only for observers that live as long as the process.

#include <functional>
#include <string>

namespace platform {
struct Notification;
}

namespace KexIOSLib {

using NotificationSelector = std::function<void(const platform::Notification&)>;

void processNotificatioin(const std::string& name, const void* observer,
                          NotificationSelector selector);
void processNotificatioin(const std::string& name, NotificationSelector block);
void postNotification(const std::string& name, const void* sender);
// Every registration of the observer.
void removeObserver(const void* observer);
// The download that posted the notification (its sender).
const void* KxlURLDownload(const platform::Notification& notification);

}  // namespace KexIOSLib
