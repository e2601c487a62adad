#pragma once
// TzFTPHelper: the process's FTP task queue. It runs one task at a time through one task
// transfer; a task started while another runs waits as Pending at the end of the list and is
// the first to start when the running one pauses, stops or finishes. The running task is paused
// when the application goes to the background and resumed when it comes back. At termination
// the list is archived (keyed archive) into the user defaults under "archiveDataInUserDefault"
// and restored, with each task's last state, at the next creation of the queue; the key is then
// removed.
//
// No screen uses the queue; it serves whatever code builds tasks of transfer items.
//
// Everything runs on the main thread. The queue's delegate (not owned) hears of progress and of
// state changes one turn of the main run loop after they happened.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTaskTransfer.h"

namespace training {

class TzFTPHelper;
class TzFTPTask;

class TzFTPHelperDelegate {
  public:
    virtual ~TzFTPHelperDelegate() = default;
    // tzFTPHelpder:progressChangedForTask:
    virtual void tzFTPHelpder(TzFTPHelper& helper, TzFTPTask& task) = 0;
    // tzFTPHelpder:transferStateDidChangedForTask:error:
    virtual void tzFTPHelpder(TzFTPHelper& helper, TzFTPTask& task,
                              const std::optional<TzFTPError>& error) = 0;
};

class TzFTPHelper final : public TzFTPTaskTransferDelegate,
                          public std::enable_shared_from_this<TzFTPHelper> {
  public:
    static constexpr const char* kArchiveKey = "archiveDataInUserDefault";

    // The queue, made (and restored from the user defaults) on the first call.
    static std::shared_ptr<TzFTPHelper> sharedHelper();
    // Forgets the queue, so that the next sharedHelper() makes and restores a new one (a new
    // run of the program, in tests).
    static void resetSharedHelper();
    ~TzFTPHelper() override;

    std::shared_ptr<TzFTPHelperDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TzFTPHelperDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const std::vector<std::shared_ptr<TzFTPTask>>& taskArray() const { return taskArray_; }
    const std::shared_ptr<TzFTPTask>& currentTask() const { return currentTask_; }
    const std::shared_ptr<TzFTPTaskTransfer>& taskTransfer() const { return taskTransfer_; }
    bool shouldContinueAfterOneTaskFinished() const { return shouldContinue_; }
    bool isTaskPausedByFTPHelper() const { return pausedByHelper_; }

    bool addFTPTask(const std::shared_ptr<TzFTPTask>& task);
    bool removeFTPTask(const std::shared_ptr<TzFTPTask>& task);
    bool startTask(const std::shared_ptr<TzFTPTask>& task);
    bool pauseTask(const std::shared_ptr<TzFTPTask>& task);
    bool resumeTask(const std::shared_ptr<TzFTPTask>& task);
    bool stopTask(const std::shared_ptr<TzFTPTask>& task);

    std::shared_ptr<TzFTPTask> taskWithID(const std::string& taskID) const;
    // Index of the queue's task with the same ID; -1 when there is none.
    int indexOfTask(const std::shared_ptr<TzFTPTask>& task) const;
    bool isCurrentTaskValid() const;

    void takeSnapshotAndQuit();
    void restore();

    void pendingTask(const std::shared_ptr<TzFTPTask>& task);
    void moveTaskToEndOfTaskArray(const std::shared_ptr<TzFTPTask>& task);
    bool startTransferCurrentTask();
    void startTransferNextTaskAfterIndex(int index, bool setNilIfNotFound);

    // As the task transfer's delegate.
    void taskTransfer(TzFTPTaskTransfer& transfer, TzFTPTask& task) override;
    void taskTransfer(TzFTPTaskTransfer& transfer, TzFTPTask& task,
                      const std::optional<TzFTPError>& error) override;

  private:
    TzFTPHelper() = default;
    void observeApplication();
    bool isCurrent(const std::shared_ptr<TzFTPTask>& task) const;
    // The queue's own report of a task's state (queued to the main thread).
    void taskStateChanged(const std::shared_ptr<TzFTPTask>& task,
                          const std::optional<TzFTPError>& error);

    std::vector<std::shared_ptr<TzFTPTask>> taskArray_;
    std::shared_ptr<TzFTPTask> currentTask_;
    std::shared_ptr<TzFTPTaskTransfer> taskTransfer_;
    std::weak_ptr<TzFTPHelperDelegate> delegate_;
    bool shouldContinue_ = false;
    bool pausedByHelper_ = false;
};

}  // namespace training
