#pragma once
// Real input for window tests: events synthesised in the X server (XTest), so they reach the
// window through the display connection and GTK's own event handling, as a user's would.
// Coordinates are pixels in the given X window.

#include <string>
#include <vector>

namespace xinput {

// The calls below share one connection to the display, opened at the first of them. It is
// closed here, before its display server ends (a connection whose server has gone ends the
// process at its next use); the next call opens one again, to the display DISPLAY names then.
void disconnect();
// Waits until the X server has handled every request sent so far.
void sync();
bool moveTo(unsigned long window, int x, int y);
bool press(unsigned button);
bool release(unsigned button);
bool clickAt(unsigned long window, int x, int y);
// Gives the window the keyboard's focus (keys typed go to it, whatever window had it before).
bool focus(unsigned long window);
// Wheel notches at the point: positive scrolls down (the content moves up), negative up.
bool wheel(unsigned long window, int x, int y, int notches);
// Presses and releases one key by keysym name ("a", "Return", "BackSpace"), with Control
// and/or Shift held.
bool key(const std::string& keysymName, bool control = false, bool shift = false);
// The newest mapped top-level window other than `except`, or 0.
unsigned long newestTopLevel(unsigned long except);
// Its top-left corner's position inside it, for moving the pointer over it.
bool windowSize(unsigned long window, int& width, int& height);
// Where its top-left corner is on the screen, and the screen's size.
bool windowOrigin(unsigned long window, int& x, int& y);
bool screenSize(int& width, int& height);
// Moves a top-level window so that its top-left corner is at (x, y) of the screen, as a member
// drags a window aside (there is no window manager on the tests' display).
bool moveWindow(unsigned long window, int x, int y);
// What the whole screen shows now (every window as stacked), as 0xAARRGGBB words, row by row.
bool captureScreen(int& width, int& height, std::vector<unsigned>& pixels);
// What the display shows of a rectangle of the window now, the same way (a row or a few are
// read much quicker than the whole window).
bool captureArea(unsigned long window, int x, int y, int width, int height,
                 std::vector<unsigned>& pixels);

// Another program's window laid over the screen: `width` × `height` pixels at (x, y) of the
// screen, all of one colour (0xRRGGBB), from when it is made until it is taken away (or goes).
// It takes neither the pointer nor the focus from the window under it.
class OtherWindow {
  public:
    OtherWindow(int x, int y, int width, int height, unsigned rgb);
    ~OtherWindow();
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;
    // Whether it stands on the screen.
    bool shown() const { return window_ != 0; }
    // Takes it away: the display has uncovered what lay under it when this returns.
    void takeAway();

  private:
    unsigned long window_ = 0;
};

bool keyDown(const std::string& keysymName);
bool keyUp(const std::string& keysymName);
// Lower-case letters, digits and spaces, one key each.
bool typeText(const std::string& text);

}  // namespace xinput

namespace xinput {

// Another program on the display, using its CLIPBOARD selection from a thread of its own (so it
// answers while the test's thread waits inside the window's own clipboard calls).
class ClipboardPeer {
  public:
    ClipboardPeer();
    ~ClipboardPeer();
    ClipboardPeer(const ClipboardPeer&) = delete;
    ClipboardPeer& operator=(const ClipboardPeer&) = delete;

    // Copies `text`: owns the clipboard and hands the text (UTF-8) to whoever asks, until
    // another program copies something or the peer goes.
    void copy(const std::string& text);
    // Asks for the clipboard's text; `answer` gives it once it came (empty until then, or when
    // the owner had no text: `answered` says which).
    void askForText();
    bool answered() const;
    std::string answer() const;

  private:
    struct Impl;
    Impl* impl_;
};

}  // namespace xinput

namespace xinput {

// Where top-level windows made after the watch began stand while they are on the screen, from
// the X server's own notes (each window's making, every change of its place or size, its
// showing and hiding), kept on a connection of its own: no place such a window took is
// missed, however briefly it stood there.
class TopLevelWatch {
  public:
    TopLevelWatch();
    ~TopLevelWatch();
    TopLevelWatch(const TopLevelWatch&) = delete;
    TopLevelWatch& operator=(const TopLevelWatch&) = delete;

    struct Place {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // Each place and size the window had on the screen so far (from its showing, and again
    // whenever it moved or took another size while shown), in order.
    std::vector<Place> placesShown(unsigned long window);

  private:
    void takeNotes();
    struct Impl;
    Impl* impl_;
};

}  // namespace xinput
