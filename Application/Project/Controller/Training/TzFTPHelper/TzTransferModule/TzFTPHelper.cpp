/*
 * Decides which task the one task transfer works on and passes that transfer's reports on to the
 * queue's delegate. Start, resume and the move to a next task choose currentTask_, and
 * startTransferCurrentTask() then hands it to the transfer. The transfer answers through the two
 * taskTransfer() callbacks; a Finished state leads back to the choice of the next task. Tasks are
 * compared by taskID, so another object with the same ID counts as the same task. The mutex guards
 * only the shared slot, not the list or the current task.
 */
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPHelper.h"

#include <mutex>

#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTask.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/UIApplication.h"

namespace training {

namespace {
std::mutex sharedMutex;
// Never destroyed: the queue lives to the end of the process, and its end must not run after
// the notification centre it unregisters from is gone.
std::shared_ptr<TzFTPHelper>& sharedSlot() {
    static auto* slot = new std::shared_ptr<TzFTPHelper>();
    return *slot;
}
}  // namespace

std::shared_ptr<TzFTPHelper> TzFTPHelper::sharedHelper() {
    std::lock_guard lock(sharedMutex);
    auto& sharedInstance = sharedSlot();
    if (!sharedInstance) {
        // The constructor is private, so std::make_shared cannot be used here. Observers are added
        // after the shared_ptr owns the object, because weak_from_this() would give an empty
        // pointer inside the constructor.
        sharedInstance = std::shared_ptr<TzFTPHelper>(new TzFTPHelper());
        sharedInstance->shouldContinue_ = false;
        sharedInstance->observeApplication();
        sharedInstance->restore();
    }
    return sharedInstance;
}

void TzFTPHelper::resetSharedHelper() {
    // Declared outside the locked block so that a last reference dies after the mutex is released;
    // the destructor then calls the notification centre without holding the lock. Moving from the
    // slot leaves it null, which makes the next sharedHelper() build a new queue.
    std::shared_ptr<TzFTPHelper> old;
    {
        std::lock_guard lock(sharedMutex);
        old = std::move(sharedSlot());
    }
}

TzFTPHelper::~TzFTPHelper() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void TzFTPHelper::observeApplication() {
    auto& center = platform::NotificationCenter::defaultCenter();
    // The callbacks hold the queue weakly, so being registered does not keep it alive and the
    // destructor can still run to unregister it.
    std::weak_ptr<TzFTPHelper> weak = weak_from_this();
    center.addObserver(this, platform::ui::UIApplicationDidEnterBackgroundNotification, nullptr,
                       [weak](const platform::Notification&) {
                           auto self = weak.lock();
                           if (!self) return;
                           self->pauseTask(self->currentTask_);
                           self->pausedByHelper_ = true;
                       });
    center.addObserver(this, platform::ui::UIApplicationWillEnterForegroundNotification, nullptr,
                       [weak](const platform::Notification&) {
                           auto self = weak.lock();
                           if (self && self->pausedByHelper_) self->resumeTask(self->currentTask_);
                       });
    center.addObserver(this, platform::ui::UIApplicationWillTerminateNotification, nullptr,
                       [weak](const platform::Notification&) {
                           if (auto self = weak.lock()) self->takeSnapshotAndQuit();
                       });
}

std::shared_ptr<TzFTPTask> TzFTPHelper::taskWithID(const std::string& taskID) const {
    for (const auto& task : taskArray_) {
        if (task->taskID() == taskID) return task;
    }
    return nullptr;
}

int TzFTPHelper::indexOfTask(const std::shared_ptr<TzFTPTask>& task) const {
    if (!task) return -1;
    for (std::size_t i = 0; i < taskArray_.size(); ++i) {
        if (taskArray_[i]->taskID() == task->taskID()) return static_cast<int>(i);
    }
    return -1;
}

bool TzFTPHelper::isCurrentTaskValid() const {
    return currentTask_ && currentTask_->transferState() != TzFTPTransferStateFinished;
}

bool TzFTPHelper::isCurrent(const std::shared_ptr<TzFTPTask>& task) const {
    return task && currentTask_ && currentTask_->taskID() == task->taskID();
}

bool TzFTPHelper::addFTPTask(const std::shared_ptr<TzFTPTask>& task) {
    if (!task) return true;
    // The state is set on the object passed in, even when a task with its ID is already listed;
    // the list then keeps its earlier object and gains no duplicate.
    task->setTransferState(TzFTPTransferStateReady);
    if (indexOfTask(task) < 0) taskArray_.push_back(task);
    return true;
}

bool TzFTPHelper::removeFTPTask(const std::shared_ptr<TzFTPTask>& task) {
    int index = indexOfTask(task);
    if (index < 0) return true;
    taskArray_[static_cast<std::size_t>(index)]->setTransferState(TzFTPTransferStateUnknown);
    auto copy = taskArray_;
    copy.erase(copy.begin() + index);
    taskArray_ = std::move(copy);
    return true;
}

// Null means run the queue: it lets later tasks follow one another and starts the current task, or
// the first listed one. A given task takes over when nothing is transferring, without being added
// to the list; otherwise it waits, unless it is the running task itself, which is left alone.
bool TzFTPHelper::startTask(const std::shared_ptr<TzFTPTask>& task) {
    if (!task) {
        shouldContinue_ = true;
        startTransferCurrentTask();
        return true;
    }
    if (!currentTask_ || !isTransferring(currentTask_->transferState())) {
        task->setTransferState(TzFTPTransferStateReady);
        currentTask_ = task;
        return startTransferCurrentTask();
    }
    if (!isCurrent(task)) pendingTask(task);
    return true;
}

// Moving to the end keeps waiting tasks in the order they were started, since the search for the
// next one runs from the front. With A running in [A, B, C], starting B gives [A, C, B], then
// starting C gives [A, B, C], so B goes first.
void TzFTPHelper::pendingTask(const std::shared_ptr<TzFTPTask>& task) {
    moveTaskToEndOfTaskArray(task);
    if (auto listed = taskWithID(task->taskID())) {
        listed->setTransferState(TzFTPTransferStatePending);
    }
    taskStateChanged(task, std::nullopt);
}

void TzFTPHelper::moveTaskToEndOfTaskArray(const std::shared_ptr<TzFTPTask>& task) {
    int index = indexOfTask(task);
    if (index < 0) return;
    // Neighbour swaps keep the order of the other tasks: moving B in [A, B, C, D] gives [A, C, B,
    // D], then [A, C, D, B].
    for (std::size_t i = static_cast<std::size_t>(index); i + 1 < taskArray_.size(); ++i) {
        std::swap(taskArray_[i], taskArray_[i + 1]);
    }
}

bool TzFTPHelper::startTransferCurrentTask() {
    if (currentTask_) {
        std::int32_t state = currentTask_->transferState();
        if (isTransferring(state)) return true;
        // Only Ready and Pending tasks may start, which is why callers set one of these states
        // first. For any other state the call returns true although nothing was started.
        if (state != TzFTPTransferStateReady && state != TzFTPTransferStatePending) return true;
    }
    if (!taskTransfer_) {
        taskTransfer_ = TzFTPTaskTransfer::create();
        taskTransfer_->setDelegate(weak_from_this());
    }
    if (!currentTask_ && !taskArray_.empty()) currentTask_ = taskArray_.front();
    if (!currentTask_) return taskTransfer_->start();
    taskTransfer_->setTask(currentTask_);
    return taskTransfer_->start();
}

bool TzFTPHelper::pauseTask(const std::shared_ptr<TzFTPTask>& task) {
    if (!task) return taskTransfer_ ? taskTransfer_->pause() : false;
    if (isCurrent(task)) {
        if (!isTransferring(currentTask_->transferState()) || !taskTransfer_) return false;
        if (!taskTransfer_->pause()) return false;
        // False keeps the paused task current when no other follows, so that resumeTask() still
        // finds it there.
        startTransferNextTaskAfterIndex(indexOfTask(currentTask_), false);
        return true;
    }
    if (auto listed = taskWithID(task->taskID())) {
        // A task that is not current has no transfer to pause. Marking it Paused also takes it out
        // of the Pending tasks that would start by themselves.
        listed->setTransferState(TzFTPTransferStatePaused);
        taskStateChanged(listed, std::nullopt);
    }
    return true;
}

bool TzFTPHelper::resumeTask(const std::shared_ptr<TzFTPTask>& task) {
    if (!task) return taskTransfer_ ? taskTransfer_->resume() : false;
    if (isCurrent(task)) {
        if (currentTask_->transferState() != TzFTPTransferStatePaused || !taskTransfer_) {
            return false;
        }
        return taskTransfer_->resume();
    }
    if (currentTask_ && isTransferring(currentTask_->transferState())) {
        if (auto listed = taskWithID(task->taskID())) pendingTask(listed);
        return true;
    }
    task->setTransferState(TzFTPTransferStateReady);
    currentTask_ = task;
    return startTransferCurrentTask();
}

bool TzFTPHelper::stopTask(const std::shared_ptr<TzFTPTask>& task) {
    if (task && !isCurrent(task)) {
        if (auto listed = taskWithID(task->taskID())) {
            listed->setTransferState(TzFTPTransferStateStopped);
            listed->setFinishedSize(0);
            listed->setCurrentItemIndex(0);
            taskStateChanged(listed, std::nullopt);
            return true;
        }
    }
    // The result is saved before the next task starts, so the caller learns whether the stop
    // worked, not whether the next start did.
    bool stopped = taskTransfer_ ? taskTransfer_->stop() : false;
    startTransferNextTaskAfterIndex(indexOfTask(currentTask_), true);
    return stopped;
}

// A Pending task wins wherever it stands, and index is then ignored. Otherwise the list goes on
// only after startTask(nullptr) has set shouldContinue_: with three tasks, index 1 leads to the
// task at 2, index 2 ends the run, and -1 (task not listed) leads to the first.
void TzFTPHelper::startTransferNextTaskAfterIndex(int index, bool setNilIfNotFound) {
    for (const auto& task : taskArray_) {
        if (task->transferState() == TzFTPTransferStatePending) {
            currentTask_ = task;
            startTransferCurrentTask();
            return;
        }
    }
    if (shouldContinue_ && index + 1 < static_cast<int>(taskArray_.size())) {
        currentTask_ = taskArray_[static_cast<std::size_t>(index + 1)];
        startTransferCurrentTask();
        return;
    }
    if (setNilIfNotFound) currentTask_.reset();
}

void TzFTPHelper::takeSnapshotAndQuit() {
    // The transfer is paused directly, because pauseTask() would go on to start a waiting task
    // while the list is being saved.
    if (taskTransfer_) taskTransfer_->pause();
    platform::Value list = platform::Value::array();
    for (const auto& task : taskArray_) list.append(task->encodeWithCoder());
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObject(kArchiveKey, platform::Value(platform::KeyedArchiver::archive(list)));
    defaults.synchronize();
}

void TzFTPHelper::restore() {
    auto& defaults = platform::UserDefaults::standard();
    platform::Value stored = defaults.objectForKey(kArchiveKey);
    const platform::Bytes* bytes = stored.bytes();
    if (!bytes) return;
    std::optional<platform::Value> list = platform::KeyedArchiver::unarchive(*bytes);
    if (!list || !list->isArray() || list->empty()) return;
    // Tasks gather in a local list, so one that cannot be decoded leaves both taskArray_ and the
    // stored archive untouched. The key is removed only once the whole list has been taken over.
    // No current task is restored.
    std::vector<std::shared_ptr<TzFTPTask>> tasks;
    for (std::size_t i = 0; i < list->size(); ++i) {
        auto task = TzFTPTask::initWithCoder((*list)[i]);
        if (!task) return;  // not a list of tasks: left as it is
        tasks.push_back(task);
    }
    taskArray_ = std::move(tasks);
    defaults.removeObjectForKey(kArchiveKey);
    defaults.synchronize();
}

void TzFTPHelper::taskStateChanged(const std::shared_ptr<TzFTPTask>& task,
                                   const std::optional<TzFTPError>& error) {
    if (task->transferState() == TzFTPTransferStateFinished) {
        // The next task starts before the report is posted, so when the delegate hears that a task
        // finished, currentTask() may already be another one or null.
        startTransferNextTaskAfterIndex(indexOfTask(task), true);
    }
    std::weak_ptr<TzFTPHelper> weak = weak_from_this();
    // The closure owns the task, so it outlives removal from the list until the report has run,
    // but it holds the queue weakly and drops the report if the queue is gone.
    platform::RunLoop::main().post([weak, task, error] {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate()) delegate->tzFTPHelpder(*self, *task, error);
    });
}

void TzFTPHelper::taskTransfer(TzFTPTaskTransfer&, TzFTPTask& task) {
    auto shared = taskWithID(task.taskID());
    // A started task need not be in the list, so the current task is also matched by address. A
    // report about a task found neither way is dropped.
    if (!shared) shared = currentTask_ && currentTask_.get() == &task ? currentTask_ : nullptr;
    if (!shared) return;
    std::weak_ptr<TzFTPHelper> weak = weak_from_this();
    platform::RunLoop::main().post([weak, shared] {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate()) delegate->tzFTPHelpder(*self, *shared);
    });
}

void TzFTPHelper::taskTransfer(TzFTPTaskTransfer&, TzFTPTask& task,
                               const std::optional<TzFTPError>& error) {
    // Must be an own copy: taskStateChanged() takes a reference and may replace or clear
    // currentTask_ before it posts the report.
    std::shared_ptr<TzFTPTask> shared;
    if (currentTask_ && currentTask_.get() == &task) shared = currentTask_;
    if (!shared) shared = taskWithID(task.taskID());
    if (!shared) return;
    taskStateChanged(shared, error);
}

}  // namespace training
