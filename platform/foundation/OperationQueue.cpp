#include "platform/foundation/OperationQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/foundation/ThreadPool.h"

namespace platform {

struct OperationQueue::Impl : std::enable_shared_from_this<OperationQueue::Impl> {
    std::mutex mutex;
    std::condition_variable finished;
    std::deque<std::function<void()>> pending;
    int running = 0;
    int maxConcurrent = -1;

    // Starts pending operations while the limit allows. Called with the mutex held.
    void pump() {
        while (!pending.empty() && (maxConcurrent < 0 || running < maxConcurrent)) {
            auto operation = std::move(pending.front());
            pending.pop_front();
            ++running;
            detail::poolSubmit([self = shared_from_this(), operation = std::move(operation)] {
                operation();
                std::lock_guard lock(self->mutex);
                --self->running;
                self->pump();
                self->finished.notify_all();
            });
        }
    }
};

OperationQueue::OperationQueue(int maxConcurrentOperationCount)
    : impl_(std::make_shared<Impl>()) {
    impl_->maxConcurrent = maxConcurrentOperationCount == 0 ? 1 : maxConcurrentOperationCount;
}

OperationQueue::~OperationQueue() {
    cancelAllOperations();
    waitUntilAllOperationsAreFinished();
}

void OperationQueue::addOperation(std::function<void()> operation) {
    std::lock_guard lock(impl_->mutex);
    impl_->pending.push_back(std::move(operation));
    impl_->pump();
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
    std::lock_guard lock(impl_->mutex);
    impl_->maxConcurrent = count == 0 ? 1 : count;
    impl_->pump();
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->maxConcurrent;
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->pending.size() + static_cast<std::size_t>(impl_->running);
}

void OperationQueue::cancelAllOperations() {
    std::lock_guard lock(impl_->mutex);
    impl_->pending.clear();
    impl_->finished.notify_all();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock lock(impl_->mutex);
    impl_->finished.wait(lock, [this] { return impl_->running == 0 && impl_->pending.empty(); });
}

}  // namespace platform
