#include "platform/foundation/Dispatch.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadPool.h"

namespace platform::dispatch {
namespace {

// Runs the task and waits for it, from a thread that is not the one that will run it.
void runAndWait(Queue& queue, std::function<void()> task) {
    std::promise<void> done;
    auto finished = done.get_future();
    queue.async([&] {
        task();
        done.set_value();
    });
    finished.wait();
}

class MainQueue final : public Queue {
public:
    void async(std::function<void()> task) override { RunLoop::main().post(std::move(task)); }
    void sync(std::function<void()> task) override {
        if (RunLoop::isMainThread()) {
            task();
            return;
        }
        runAndWait(*this, std::move(task));
    }
    const std::string& label() const override { return label_; }

private:
    std::string label_ = "main";
};

class GlobalQueue final : public Queue {
public:
    GlobalQueue(detail::PoolPriority priority, std::string label)
        : priority_(priority), label_(std::move(label)) {}
    void async(std::function<void()> task) override {
        detail::poolSubmit(std::move(task), priority_);
    }
    void sync(std::function<void()> task) override { task(); }
    const std::string& label() const override { return label_; }

private:
    detail::PoolPriority priority_;
    std::string label_;
};

thread_local const void* tRunningSerialQueue = nullptr;

class SerialQueue final : public Queue, public std::enable_shared_from_this<SerialQueue> {
public:
    explicit SerialQueue(std::string label) : label_(std::move(label)) {}

    void async(std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        if (!draining_) {
            draining_ = true;
            detail::poolSubmit([self = shared_from_this()] { self->drain(); });
        }
    }

    void sync(std::function<void()> task) override {
        if (tRunningSerialQueue == this) {
            task();
            return;
        }
        runAndWait(*this, std::move(task));
    }

    const std::string& label() const override { return label_; }

private:
    void drain() {
        const void* outer = tRunningSerialQueue;
        tRunningSerialQueue = this;
        while (true) {
            std::function<void()> task;
            {
                std::lock_guard lock(mutex_);
                if (tasks_.empty()) {
                    draining_ = false;
                    break;
                }
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
        tRunningSerialQueue = outer;
    }

    std::string label_;
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool draining_ = false;
};

}  // namespace

// The shared queues are never destroyed: a worker still running while the process exits may
// ask for them after static destructors have run.
std::shared_ptr<Queue> mainQueue() {
    static const auto* q = new std::shared_ptr<Queue>(std::make_shared<MainQueue>());
    return *q;
}

std::shared_ptr<Queue> globalQueue(Priority priority) {
    static const auto* queues = new std::shared_ptr<Queue>[4]{
        std::make_shared<GlobalQueue>(detail::PoolPriority::High, "global.high"),
        std::make_shared<GlobalQueue>(detail::PoolPriority::Default, "global.default"),
        std::make_shared<GlobalQueue>(detail::PoolPriority::Low, "global.low"),
        std::make_shared<GlobalQueue>(detail::PoolPriority::Background, "global.background"),
    };
    return queues[static_cast<int>(priority)];
}

std::shared_ptr<Queue> createSerialQueue(std::string label) {
    return std::make_shared<SerialQueue>(std::move(label));
}

void after(double seconds, std::shared_ptr<Queue> queue, std::function<void()> task) {
    auto schedule = [seconds, queue = std::move(queue), task = std::move(task)]() mutable {
        Timer::scheduled(seconds, false,
                         [queue = std::move(queue), task = std::move(task)](Timer&) mutable {
                             if (queue == mainQueue())
                                 task();
                             else
                                 queue->async(std::move(task));
                         });
    };
    if (RunLoop::isMainThread())
        schedule();
    else
        RunLoop::main().post(std::move(schedule));
}

void waitForGlobalQueues() { detail::poolWaitIdle(); }

}  // namespace platform::dispatch
