#pragma once
// The process's shared worker threads, behind the global dispatch queues and operation queues.
// The pool grows when every worker is busy (a task may block on I/O for a long time, and a task
// waiting for another task must not starve it) up to a fixed cap.

#include <functional>

namespace platform::detail {

enum class PoolPriority { High = 0, Default = 1, Low = 2, Background = 3 };

void poolSubmit(std::function<void()> task, PoolPriority priority = PoolPriority::Default);
// Waits until every task submitted so far, and every task they submitted, has finished.
void poolWaitIdle();

}  // namespace platform::detail
