#pragma once
// The frame trace: with PELMAR_FRAME_TRACE naming a file in its environment, the program writes
// there every picture its window takes to show, as it hands it to the toolkit, one line each:
//
//   frame FRAME_TIME HANDED_CLOCK HANDED_MONOTONIC WIDTH HEIGHT LEFT MIDDLE
//
// FRAME_TIME is the clock's time the picture was drawn at (every presentation value in it is at
// that time), HANDED_CLOCK and HANDED_MONOTONIC the clock's and the system's monotonic clock's
// (CLOCK_MONOTONIC, the same in every process) when it was handed on, in seconds; LEFT and
// MIDDLE the picture's column at x = 1 and at x = WIDTH / 2, top to bottom, six hexadecimal
// digits (RRGGBB) a pixel. The line is written whole as the picture is handed on, so a test
// that reads the file while the program runs sees every picture so far: what the program drew
// of a motion, at its own frame times, whatever the display then showed of it. Between them,
// the motions the program commits and the touches it takes (FrameTrace.cpp), so that a motion
// is judged by what the program asked for and when. Without the variable nothing is written.

namespace platform::window {

class DesktopWindow;

// Starts the trace on the window when the environment asks for it.
void startFrameTraceIfAsked(DesktopWindow& window);

}  // namespace platform::window
