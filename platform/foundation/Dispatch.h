#pragma once
// Dispatch queues: the main queue (tasks on the main run loop), global concurrent queues over a
// shared thread pool, named serial queues, and delayed work. Queues run tasks in the order
// they were added; a serial queue runs one task at a time.

#include <functional>
#include <memory>
#include <string>

namespace platform::dispatch {

class Queue {
public:
    virtual ~Queue() = default;
    virtual void async(std::function<void()> task) = 0;
    // Runs the task and waits for it. On the main queue from the main thread, and on a serial
    // queue from its own task, it runs inline instead of waiting for itself.
    virtual void sync(std::function<void()> task) = 0;
    virtual const std::string& label() const = 0;
};

enum class Priority { High, Default, Low, Background };

std::shared_ptr<Queue> mainQueue();
std::shared_ptr<Queue> globalQueue(Priority priority = Priority::Default);
std::shared_ptr<Queue> createSerialQueue(std::string label);

// Runs the task on the queue after the delay, measured on platform::Clock by a timer on the
// main run loop (so a manual clock must be advanced past it).
void after(double seconds, std::shared_ptr<Queue> queue, std::function<void()> task);
inline void afterOnMain(double seconds, std::function<void()> task) {
    after(seconds, mainQueue(), std::move(task));
}

// Waits until every task given to the global queues so far has finished (tests, shutdown).
void waitForGlobalQueues();

}  // namespace platform::dispatch
