#include "platform/foundation/ThreadPool.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::detail {
namespace {

constexpr std::size_t kMaxWorkers = 64;

class Pool {
public:
    void submit(std::function<void()> task, PoolPriority priority) {
        std::unique_lock lock(mutex_);
        queues_[static_cast<std::size_t>(priority)].push_back(std::move(task));
        ++outstanding_;
        ++queued_;
        // Every queued task needs a worker of its own: idle ones already woken may not have
        // taken theirs yet, so compare against the queue, not against the idle count alone.
        if (queued_ > idle_ && workers_.size() < kMaxWorkers) {
            workers_.emplace_back([this] { work(); });
            workers_.back().detach();
        }
        wake_.notify_one();
    }

    void waitIdle() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return outstanding_ == 0; });
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        while (true) {
            ++idle_;
            wake_.wait(lock, [this] { return pending(); });
            --idle_;
            std::function<void()> task;
            for (auto& q : queues_) {
                if (!q.empty()) {
                    task = std::move(q.front());
                    q.pop_front();
                    --queued_;
                    break;
                }
            }
            lock.unlock();
            task();
            task = nullptr;
            lock.lock();
            if (--outstanding_ == 0) done_.notify_all();
        }
    }

    bool pending() const {
        return std::any_of(queues_.begin(), queues_.end(), [](const auto& q) { return !q.empty(); });
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::array<std::deque<std::function<void()>>, 4> queues_;
    std::vector<std::thread> workers_;
    std::size_t idle_ = 0;
    std::size_t queued_ = 0;
    std::size_t outstanding_ = 0;
};

Pool& pool() {
    // Never destroyed: detached workers may still be waiting on it at exit.
    static Pool* p = new Pool();
    return *p;
}

}  // namespace

void poolSubmit(std::function<void()> task, PoolPriority priority) {
    pool().submit(std::move(task), priority);
}

void poolWaitIdle() { pool().waitIdle(); }

}  // namespace platform::detail
