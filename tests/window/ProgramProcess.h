#pragma once
// The program itself, run by a window test as a member runs it: its own process on the tests'
// display, with an app home of its own, and its window found on the display.

#include <sys/types.h>

#include <string>
#include <vector>

struct _XDisplay;

namespace testing_support {
class TemporaryFolder;
}

namespace windowtest {

// Starts the program on the tests' display with its app home under `home` and the given
// arguments after its own; -1 when it cannot be started. The sanitized build's child runs
// without the exit-time leak check (its tracer crashes at the exit of a program whose web
// engine's threads run; what these tests check is the window).
// `environment` adds NAME=VALUE entries to the test's own.
pid_t startProgram(const testing_support::TemporaryFolder& home,
                   const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment = {});

// The program's viewable top-level window named "Pelmar", or 0. Windows of other processes
// (this test process's own desktop window when the window tests run in one process) do not
// count.
unsigned long programWindow(_XDisplay* display, pid_t program);
// The same once its middle pixel is drawn (not black), or 0.
unsigned long drawnProgramWindow(_XDisplay* display, pid_t program);
// Waits for that drawn window, at most `seconds`; 0 when it did not come or the program ended.
unsigned long waitForDrawnProgramWindow(pid_t program, double seconds);

// A viewable top-level window of the program other than its main one (a dialog it opened), or
// 0; and a wait for one, at most `seconds`.
unsigned long programDialog(_XDisplay* display, pid_t program);
unsigned long waitForProgramDialog(pid_t program, double seconds);

// Asks the window to close as a window manager does when its close button is clicked
// (WM_DELETE_WINDOW).
bool requestClose(unsigned long window);

// Waits at most `seconds` for the program to end; true when it did, with its wait status.
bool waitForEnd(pid_t program, double seconds, int& status);

// Asks the program to end (SIGTERM) and waits for it; true when it ended cleanly (status 0).
bool endProgram(pid_t program);

// Asks the program to end (SIGTERM) and waits for it; true when it ended as the program ends
// on that signal: cleanly (status 0), or, when its main loop was still held by a long piece of
// work (the web engine's start) past the program's grace, by the signal itself. A crash, an
// abort or another exit status is no such end. Which of the two comes depends on the machine's
// pace only; the grace itself is checked where the main loop's work is the test's own.
bool endProgramAsAsked(pid_t program);

}  // namespace windowtest
