#pragma once
// UIApplicationMain: where a program hands itself over to the view layer. It gives the shared
// application the delegate, launches it (did-finish-launching, then did-become-active) and runs
// the main run loop until the application is terminated, by UIApplication::terminate() or by
// SIGINT or SIGTERM, the ways a process is asked to end here. Termination sends will-terminate
// once; then UIApplicationMain returns 0.
//
// Rules for the caller:
//   - call it on the main thread, before any other thread is started: SIGINT and SIGTERM are
//     blocked on the calling thread (threads started later inherit that) and read from a
//     descriptor the main loop watches, so the application ends between two callbacks and
//     never inside the code a signal interrupted. A thread started earlier that does not
//     block them would take the signal's default action for the whole process.
//   - a main loop kept busy still ends on a signal: a watchdog thread notes it and, when the
//     loop has not ended the application 3 s later, ends the process as the signal would
//     (killed by it, without will-terminate).
//   - an exception thrown by a callback is not caught: it leaves UIApplicationMain with the
//     signal mask and the main loop put back as they were.
//   - the return value of did-finish-launching does not stop the launch, as on the phone.
//   - steps given to runBeforeLaunch run first, in order, with the termination signals already
//     handled (threads they start inherit the mask) and the main loop free to be run until
//     they are done; an application terminated meanwhile never launches.
//
// The arguments are accepted for the program's sake; the application does not read them.

#include <functional>
#include <memory>

#include "platform/uikit/UIApplication.h"

namespace platform::ui {

class UIApplicationDelegate;

int UIApplicationMain(int argc, char** argv, std::shared_ptr<UIApplicationDelegate> delegate);

// Work the program wants done before the application launches (its window made, so that the
// first screen's motion is seen from its start). Main thread, before
// UIApplicationMain; each step runs once.
void runBeforeLaunch(std::function<void()> step);

}  // namespace platform::ui
