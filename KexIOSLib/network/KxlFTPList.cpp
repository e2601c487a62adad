#include "KexIOSLib/network/KxlFTPList.h"

#include <atomic>
#include <thread>

#include "KexIOSLib/network/KxlNetworkLog.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/FtpTransfer.h"

namespace KexIOSLib::network {

// What the exchange's thread and the listing share. Events are posted to the listing's loop
// and reach the listing only while it still receives (owner is cleared by stopReceive() on
// that same thread).
struct KxlFTPList::Shared {
    KxlFTPList* owner = nullptr;
    platform::RunLoop* loop = nullptr;
    std::atomic<bool> cancelled{false};
    std::thread worker;
};

std::int64_t KxlFTPList::sizeOfFileAtURL(const std::string& url) {
    KxlFTPList list(url);
    list.startReceive();
    list.waitForFinishingReceiving();
    return list.resourceSize();
}

KxlFTPList::KxlFTPList(std::string url) : url_(std::move(url)) {}

KxlFTPList::~KxlFTPList() { stopReceive(); }

bool KxlFTPList::isReceiving() const { return shared_ != nullptr; }

void KxlFTPList::startReceive() {
    if (shared_) return;
    resourceSize_ = -1;
    listData_.clear();
    listEntries_.clear();
    shared_ = std::make_shared<Shared>();
    shared_->owner = this;
    shared_->loop = &platform::RunLoop::current();
    std::shared_ptr<Shared> shared = shared_;
    const std::string url = url_;
    shared_->worker = std::thread([shared, url] {
        auto deliver = [shared](std::function<void(KxlFTPList&)> event) {
            shared->loop->post([shared, event = std::move(event)] {
                if (shared->owner) event(*shared->owner);
            });
        };
        if (auto size = platform::FtpTransfer::remoteSize(url)) {
            deliver([size = *size](KxlFTPList& list) { list.resourceSize_ = size; });
        }
        auto result = platform::FtpTransfer::read(url, [&](const platform::Bytes& piece) {
            if (shared->cancelled) return false;
            deliver([piece](KxlFTPList& list) { list.received(piece); });
            return true;
        });
        if (shared->cancelled) return;
        deliver([ok = result.ok](KxlFTPList& list) {
            if (!ok) KXL_LOG_ERROR("Failed to open stream");
            list.stopReceive();
        });
    });
}

void KxlFTPList::received(const platform::Bytes& data) {
    listData_.insert(listData_.end(), data.begin(), data.end());
    parse();
}

void KxlFTPList::parse() {
    std::size_t offset = 0;
    while (offset < listData_.size()) {
        platform::Value entry;
        std::string_view rest(reinterpret_cast<const char*>(listData_.data()) + offset,
                              listData_.size() - offset);
        long consumed = platform::FtpTransfer::parseListingEntry(rest, &entry);
        if (consumed == 0) break;
        if (consumed < 0) {
            stopReceive();
            return;
        }
        offset += static_cast<std::size_t>(consumed);
        if (!entry.isNil()) listEntries_.push_back(std::move(entry));
    }
    listData_.erase(listData_.begin(), listData_.begin() + static_cast<long>(offset));
}

void KxlFTPList::stopReceive() {
    if (!shared_) return;
    std::shared_ptr<Shared> shared = std::move(shared_);
    shared->owner = nullptr;
    shared->cancelled = true;
    if (shared->worker.joinable()) {
        if (shared->worker.get_id() == std::this_thread::get_id()) {
            shared->worker.detach();
        } else {
            shared->worker.join();
        }
    }
    listData_.clear();
}

void KxlFTPList::waitForFinishingReceiving() {
    platform::RunLoop& loop = platform::RunLoop::current();
    while (shared_) loop.runUntil([this] { return !shared_; }, 0.5);
}

}  // namespace KexIOSLib::network
