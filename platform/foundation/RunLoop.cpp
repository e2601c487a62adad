#include "platform/foundation/RunLoop.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"

namespace platform {

namespace {
// The platform never fires a repeating timer faster than this.
constexpr double kMinimumInterval = 0.0001;

using SteadyClock = std::chrono::steady_clock;

double secondsUntil(SteadyClock::time_point t) {
    return std::chrono::duration<double>(t - SteadyClock::now()).count();
}
}  // namespace

// ---- Timer ----

struct TimerKey {
    double date;
    std::uint64_t seq;
    bool operator<(const TimerKey& o) const {
        return date < o.date || (date == o.date && seq < o.seq);
    }
};

struct Timer::State {
    double interval;
    bool repeats;
    Callback callback;
    bool valid = true;
    double fireDate;
    RunLoop::Impl* loop = nullptr;  // set while scheduled
    TimerKey key{};
};

struct RunLoop::Impl {
    int wakeFd = -1;

    std::mutex postedMutex;
    std::deque<std::function<void()>> posted;

    std::uint64_t timerSeq = 0;
    std::map<TimerKey, std::shared_ptr<Timer>> timers;

    struct Watch {
        int fd;
        unsigned events;
        std::shared_ptr<FdCallback> callback;
    };
    WatchId nextId = 1;
    std::map<WatchId, Watch> watches;

    struct RealTimeout {
        SteadyClock::time_point deadline;
        std::function<void()> callback;
    };
    std::map<WatchId, RealTimeout> realTimeouts;

    std::atomic<int> stopRequests{0};

    Embedded* embedded = nullptr;
    bool activity = false;

    std::vector<std::function<void()>> resetHandlers;
    std::vector<std::function<void()>> turnEndHandlers;
    bool endingTurn = false;

    void endTurn() {
        if (endingTurn) return;
        endingTurn = true;
        // Index by index: a handler may add another.
        for (std::size_t i = 0; i < turnEndHandlers.size(); ++i) {
            auto handler = turnEndHandlers[i];
            handler();
        }
        endingTurn = false;
    }

    void schedule(const std::shared_ptr<Timer>& timer) {
        Timer::State& s = *timer->state_;
        s.key = TimerKey{s.fireDate, ++timerSeq};
        s.loop = this;
        timers.emplace(s.key, timer);
    }

    void unschedule(Timer& timer) {
        Timer::State& s = *timer.state_;
        if (s.loop != this) return;
        s.loop = nullptr;
        auto it = timers.find(s.key);
        if (it != timers.end() && it->second.get() == &timer) {
            // Keep the timer alive until the erase has finished touching it.
            std::shared_ptr<Timer> keep = std::move(it->second);
            timers.erase(it);
        }
    }

    void wake() {
        std::uint64_t one = 1;
        ssize_t n = ::write(wakeFd, &one, sizeof one);
        (void)n;  // a full counter already means "awake"
    }

    void drainWake() {
        std::uint64_t value;
        while (::read(wakeFd, &value, sizeof value) > 0) {
        }
    }

    bool runPosted() {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(postedMutex);
            batch.swap(posted);
        }
        for (auto& task : batch) task();
        return !batch.empty();
    }

    bool hasPosted() {
        std::lock_guard lock(postedMutex);
        return !posted.empty();
    }

    // Fires one timer whose date is at or before `until`. Returns false when none is due.
    bool fireOneDue(double until) {
        if (timers.empty()) return false;
        auto it = timers.begin();
        if (it->first.date > until) return false;
        std::shared_ptr<Timer> timer = it->second;
        Timer::State& s = *timer->state_;
        timers.erase(it);
        s.loop = nullptr;
        if (s.repeats) {
            double now = Clock::now();
            double next = s.fireDate + s.interval;
            if (next <= now) {
                // Missed firings are skipped, as the platform does, not delivered in a burst.
                double missed = std::floor((now - s.fireDate) / s.interval);
                next = s.fireDate + (missed + 1) * s.interval;
            }
            s.fireDate = next;
            schedule(timer);
        }
        timer->fire();
        return true;
    }

    bool fireDueTimers() {
        // Only timers already due when the pass began, so a zero-interval timer cannot starve
        // the loop.
        double now = Clock::now();
        std::size_t budget = timers.size();
        bool ran = false;
        while (budget-- > 0 && fireOneDue(now)) ran = true;
        return ran;
    }

    bool fireRealTimeouts() {
        bool ran = false;
        auto now = SteadyClock::now();
        while (!realTimeouts.empty()) {
            auto it = std::min_element(
                realTimeouts.begin(), realTimeouts.end(),
                [](const auto& a, const auto& b) { return a.second.deadline < b.second.deadline; });
            if (it->second.deadline > now) break;
            auto callback = std::move(it->second.callback);
            realTimeouts.erase(it);
            callback();
            ran = true;
        }
        return ran;
    }

    double waitBound(double maxWait) {
        double wait = maxWait;
        for (const auto& [id, t] : realTimeouts) wait = std::min(wait, secondsUntil(t.deadline));
        if (!Clock::isManual() && !timers.empty())
            wait = std::min(wait, timers.begin()->first.date - Clock::now());
        return std::max(wait, 0.0);
    }

    bool pollOnce(double wait) {
        std::vector<pollfd> fds;
        std::vector<WatchId> ids;
        fds.reserve(watches.size() + 1);
        fds.push_back(pollfd{wakeFd, POLLIN, 0});
        for (const auto& [id, w] : watches) {
            short ev = 0;
            if (w.events & Readable) ev |= POLLIN;
            if (w.events & Writable) ev |= POLLOUT;
            if (ev == 0) continue;
            fds.push_back(pollfd{w.fd, ev, 0});
            ids.push_back(id);
        }
        std::size_t ours = fds.size();
        std::vector<pollfd> theirs;
        Embedded* other = embedded;
        if (other) {
            endTurn();
            double bound = other->prepare(activity, wait, theirs);
            activity = false;
            if (bound >= 0) wait = std::min(wait, bound);
            fds.insert(fds.end(), theirs.begin(), theirs.end());
        }
        int timeoutMs = static_cast<int>(std::ceil(std::min(wait, 3600.0) * 1000.0));
        int n = ::poll(fds.data(), fds.size(), timeoutMs);
        bool ran = false;
        if (other) {
            for (std::size_t i = 0; i < theirs.size(); ++i) theirs[i].revents = fds[ours + i].revents;
            ran = other->dispatch(theirs);
        }
        if (n <= 0) return ran;
        if (fds[0].revents) drainWake();
        for (std::size_t i = 1; i < ours; ++i) {
            short re = fds[i].revents;
            if (!re) continue;
            auto it = watches.find(ids[i - 1]);
            if (it == watches.end()) continue;  // removed by an earlier callback of this pass
            unsigned ready = 0;
            if (re & POLLIN) ready |= Readable;
            if (re & POLLOUT) ready |= Writable;
            if (re & (POLLERR | POLLHUP | POLLNVAL)) ready |= Readable | Writable;
            ready &= it->second.events | ((re & (POLLERR | POLLHUP | POLLNVAL)) ? 3u : 0u);
            std::shared_ptr<FdCallback> callback = it->second.callback;
            (*callback)(fds[i].fd, ready);
            ran = true;
            activity = true;
        }
        return ran;
    }
};

Timer::Timer(double interval, bool repeats, Callback callback)
    : state_(std::make_unique<State>()) {
    state_->interval = std::max(interval, repeats ? kMinimumInterval : 0.0);
    state_->repeats = repeats;
    state_->callback = std::move(callback);
    state_->fireDate = Clock::now() + std::max(interval, 0.0);
}

Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::create(double interval, bool repeats, Callback callback) {
    return std::shared_ptr<Timer>(new Timer(interval, repeats, std::move(callback)));
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Callback callback) {
    auto timer = create(interval, repeats, std::move(callback));
    RunLoop::current().addTimer(timer);
    return timer;
}

void Timer::invalidate() {
    if (!state_->valid) return;
    state_->valid = false;
    if (state_->loop) state_->loop->unschedule(*this);
    // The callback may be the one running right now; fire() runs a copy, so this is safe.
    state_->callback = nullptr;
}

bool Timer::isValid() const { return state_->valid; }

void Timer::fire() {
    if (!state_->valid) return;
    std::shared_ptr<Timer> keep = weak_from_this().lock();
    Callback callback = state_->callback;
    if (!state_->repeats) invalidate();
    if (callback) callback(*this);
}

double Timer::fireDate() const { return state_->fireDate; }

void Timer::setFireDate(double secondsSince1970) {
    if (!state_->valid) return;
    RunLoop::Impl* loop = state_->loop;
    std::shared_ptr<Timer> keep = weak_from_this().lock();
    if (loop) loop->unschedule(*this);
    state_->fireDate = secondsSince1970;
    if (loop && keep) loop->schedule(keep);
}

double Timer::interval() const { return state_->interval; }

bool Timer::repeats() const { return state_->repeats; }

// ---- RunLoop ----

namespace {
// The main thread is the process's initial thread, whose thread id is the process id. Each
// thread asks the kernel once (every timer scheduled asks); a forked child, whose one thread is
// its main thread, asks again.
thread_local int tIsMain = -1;
bool onMainThread() {
    if (tIsMain < 0) {
        static const bool resetInChild =
            ::pthread_atfork(nullptr, nullptr, [] { tIsMain = -1; }) == 0;
        (void)resetInChild;
        tIsMain = ::gettid() == ::getpid() ? 1 : 0;
    }
    return tIsMain == 1;
}
thread_local std::unique_ptr<RunLoop> tCurrent;
std::atomic<RunLoop*> gMain{nullptr};
std::mutex gMainMutex;
}  // namespace

RunLoop::RunLoop() : impl_(std::make_unique<Impl>()) {
    impl_->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

RunLoop::~RunLoop() {
    // Timers that outlive their loop must not reach back into it.
    for (auto& [key, timer] : impl_->timers) timer->state_->loop = nullptr;
    if (impl_->wakeFd >= 0) ::close(impl_->wakeFd);
}

RunLoop& RunLoop::current() {
    if (onMainThread()) return main();
    if (!tCurrent) tCurrent.reset(new RunLoop());
    return *tCurrent;
}

RunLoop& RunLoop::main() {
    RunLoop* m = gMain.load(std::memory_order_acquire);
    if (m) return *m;
    std::lock_guard lock(gMainMutex);
    m = gMain.load();
    if (!m) {
        // May be first asked for by a worker posting to the main queue: the loop still
        // belongs to the main thread. It lives as long as the process.
        m = new RunLoop();
        gMain.store(m, std::memory_order_release);
    }
    return *m;
}

bool RunLoop::isMainThread() { return onMainThread(); }

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer) {
    if (!timer || !timer->isValid()) return;
    if (timer->state_->loop == impl_.get()) return;
    if (timer->state_->loop) timer->state_->loop->unschedule(*timer);
    impl_->schedule(timer);
}

void RunLoop::post(std::function<void()> task) {
    {
        std::lock_guard lock(impl_->postedMutex);
        impl_->posted.push_back(std::move(task));
    }
    impl_->wake();
}

RunLoop::WatchId RunLoop::watchFd(int fd, unsigned events, FdCallback callback) {
    WatchId id = impl_->nextId++;
    impl_->watches.emplace(
        id, Impl::Watch{fd, events, std::make_shared<FdCallback>(std::move(callback))});
    return id;
}

void RunLoop::updateFd(WatchId id, unsigned events) {
    auto it = impl_->watches.find(id);
    if (it != impl_->watches.end()) it->second.events = events;
}

void RunLoop::unwatchFd(WatchId id) { impl_->watches.erase(id); }

RunLoop::WatchId RunLoop::addRealTimeout(double seconds, std::function<void()> callback) {
    WatchId id = impl_->nextId++;
    auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                              std::chrono::duration<double>(std::max(seconds, 0.0)));
    impl_->realTimeouts.emplace(id, Impl::RealTimeout{deadline, std::move(callback)});
    return id;
}

void RunLoop::cancelRealTimeout(WatchId id) { impl_->realTimeouts.erase(id); }

bool RunLoop::runOnce(double maxWaitSeconds) {
    // A stop asked for during this pass (the application's termination, a signal) ends the
    // pass at the next step: no timer, time-out, descriptor or window drawing is served after
    // it, so that run() returns as soon as the work under way is done, however busy the pass
    // would have been. A stop a nested run has taken back does not count.
    const int stopsBefore = impl_->stopRequests.load();
    auto stopAsked = [&] { return impl_->stopRequests.load() > stopsBefore; };
    // What the caller did before entering the loop was a turn of its own.
    impl_->endTurn();
    bool ran = impl_->runPosted();
    if (!stopAsked()) ran |= impl_->fireDueTimers();
    if (!stopAsked()) ran |= impl_->fireRealTimeouts();
    impl_->activity |= ran;
    impl_->endTurn();
    if (stopAsked()) return ran;
    double wait = (ran || impl_->hasPosted()) ? 0.0 : impl_->waitBound(maxWaitSeconds);
    ran |= impl_->pollOnce(wait);
    impl_->endTurn();
    if (wait > 0 && !stopAsked()) {
        // Whatever came due while we slept runs in this pass.
        bool late = impl_->runPosted();
        if (!stopAsked()) late |= impl_->fireDueTimers();
        if (!stopAsked()) late |= impl_->fireRealTimeouts();
        impl_->activity |= late;
        ran |= late;
        impl_->endTurn();
    }
    return ran;
}

void RunLoop::setEmbedded(Embedded* embedded) { impl_->embedded = embedded; }

void RunLoop::forgetActivity() { impl_->activity = false; }

bool RunLoop::runUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                             std::chrono::duration<double>(timeoutSeconds));
    while (!condition()) {
        double remaining = secondsUntil(deadline);
        if (remaining <= 0) return condition();
        // Short waits, so a condition changed by another thread without a post is noticed.
        runOnce(std::min(remaining, 0.01));
    }
    return true;
}

void RunLoop::runUntilIdle() {
    for (int i = 0; i < 100000 && runOnce(0); ++i) {
    }
}

void RunLoop::run() {
    while (true) {
        int requests = impl_->stopRequests.load();
        if (requests > 0 && impl_->stopRequests.compare_exchange_strong(requests, requests - 1)) {
            // Work posted before the stop still runs before run() returns.
            impl_->runPosted();
            return;
        }
        runOnce(1.0);
    }
}

void RunLoop::stop() {
    impl_->stopRequests.fetch_add(1);
    impl_->wake();
}

void RunLoop::advance(double seconds) {
    impl_->activity = true;
    if (!Clock::isManual()) Clock::setManual();
    // What was done before, at the time it was done.
    impl_->endTurn();
    double target = Clock::now() + std::max(seconds, 0.0);
    while (true) {
        impl_->runPosted();
        impl_->endTurn();
        if (impl_->timers.empty() || impl_->timers.begin()->first.date > target) break;
        Clock::advanceTo(impl_->timers.begin()->first.date);
        impl_->fireOneDue(target);
        impl_->endTurn();
    }
    Clock::advanceTo(target);
    runUntilIdle();
}

std::size_t RunLoop::timerCount() const { return impl_->timers.size(); }

void RunLoop::addResetHandler(std::function<void()> handler) {
    impl_->resetHandlers.push_back(std::move(handler));
}

void RunLoop::addTurnEndHandler(std::function<void()> handler) {
    impl_->turnEndHandlers.push_back(std::move(handler));
}

void RunLoop::reset() {
    // The turn in progress ends first: what it started is then dropped with the rest.
    impl_->endTurn();
    // Index by index: a handler may add another.
    for (std::size_t i = 0; i < impl_->resetHandlers.size(); ++i) {
        auto handler = impl_->resetHandlers[i];
        handler();
    }
    auto timers = std::move(impl_->timers);
    impl_->timers.clear();
    for (auto& [key, timer] : timers) {
        timer->state_->loop = nullptr;
        timer->invalidate();
    }
    impl_->watches.clear();
    impl_->realTimeouts.clear();
    {
        std::lock_guard lock(impl_->postedMutex);
        impl_->posted.clear();
    }
    impl_->stopRequests = 0;
}

}  // namespace platform
