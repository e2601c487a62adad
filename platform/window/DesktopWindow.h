#pragma once
// DesktopWindow: the phone's screen in a window on a Linux desktop (GTK 3).
//
// What it does, once opened on the main thread:
//   - One loop: GLib's default main context becomes part of the main run loop (its descriptors
//     and time-outs are polled with ours), so GTK, WebKit and our timers, sockets and posted
//     tasks all run on the main thread from one poll; nested runs on either side work.
//   - Size: the window fits the work area of the desktop's screen, frame included. The phone's
//     screen is drawn at the device profile's scale (2x) where that fits, otherwise at the
//     largest scale that fits, so the whole phone screen is always visible; the screen is
//     rendered at that scale (text and lines sharp), and pointer positions are divided by it, so
//     a click lands on the same point of the screen at any scale. Once the window manager has
//     framed the window, the fit takes its frame into account.
//   - Drawing: the screen (UIViewRenderer::renderScreen at the window's scale, status
//     bar, alerts and sheets included) is shown pixel for pixel. When the run loop is about to
//     sleep after doing something, the screen is rendered again and the window redrawn only if
//     the picture changed. While something moves (an animation, a screen transition, a
//     turning spinner) the loop wakes for the next frame (UIViewRenderer::nextFrameTime), at
//     the display's rate, never sleeping past it (a frame already due, after a drawing that
//     took longer than a frame, is drawn at the loop's next look, and between two turns of a
//     loop kept busy by work that came after the motion began); an idle app draws nothing.
//     Each pass of the loop runs whatever of GLib's work is ready, so the toolkit's drawing
//     keeps its pace beside a busy web page. The last picture is also the window's background
//     on the display, so where another window over it goes (the chooser, another program's)
//     the display shows that picture at once, before the window paints there, never black.
//   - Pointer: press, move and release are touches (began, moved, ended; a broken grab cancels)
//     delivered to the frontmost window under the pointer through its hit-testing and gesture
//     recognisers; while an alert or sheet is up, a press on one of its buttons presses it and
//     any other press is swallowed. A drag that starts on a scroll view's content and goes
//     past a few points moves the content (the touch under the finger is cancelled) and may
//     fling it on release, unless a view on the way has gesture recognisers of its own. With
//     Ctrl held, a drag is a two-finger pinch around the pressed point: dragging right spreads
//     the fingers, left brings them together.
//   - Wheel: scrolls the scroll view under the pointer (the nearest enabled one up the tree).
//   - Keys: text typed, through the input method (GtkIMContext, so Chinese input methods and
//     Ctrl+Shift+U code points work), goes to the first responder's text; Return acts as the
//     phone keyboard's return key (a text field's should-return, a newline in a text view) and
//     Backspace as its delete key. Escape goes to the screen that registered for it
//     (UIEscapeKey.h; the movie player closes as with Done). The keyboard itself is the view
//     layer's: its notifications fire when a text input becomes first responder, as before.
//   - Web views: every web view built while the window is open gets a WebKitGTK view placed
//     over its frame (see UIWebView's engine), shown once its first page has been drawn (the
//     screen's own drawing, its loading indicator, shows there until then). The engine starts
//     once the window is on the screen and nothing on it moves (so no frame of an animation
//     waits for it), and every page shares its first page process, so a screen with a web
//     view comes in without a pause and its page loads at once. Pages of local files
//     (downloaded packages) run no script of their own and cannot read files outside their own
//     folder. A page's text field that takes the focus raises the keyboard (the web view
//     becomes the first responder), whose keys type into it; a click on the keyboard leaves
//     the desktop's focus on the page. What the screens
//     put over a live page (a banner, a notice, a loading bar: any view after it in the tree,
//     and the status bar and keyboard) is drawn over the page's widget by a layer above it
//     that takes the pointer only where it shows something; under an alert or sheet the page
//     is a picture in the screen's drawing.
//   - Picture picking: a picker on the photo library or album opens a file chooser for JPEG and
//     PNG files, no wider than the window (its lists scroll sideways in a narrow one) and a
//     little shorter, centred over it, with the app's
//     screen drawn (dimmed) behind it, and speaking the device's language (GTK's own texts
//     too, from its catalogs); its own dialogs (a folder it cannot list) stand over the window
//     the same way, their texts wrapped to its width; the chosen file is the picked picture, closing the chooser
//     cancels. Where the chooser stood, the window shows its last picture the moment the
//     chooser goes (never black); the file is read on a thread, and the picker has the answer
//     once the picture is read and the window has painted again. The camera, where the
//     program declares one, has no lens here: its shutter opens the same chooser.
//   - Clipboard: while the window is open the general pasteboard's text is the desktop's
//     clipboard (copied text reaches other programs, theirs reaches the app). In a text input
//     Ctrl+A, Ctrl+C, Ctrl+X and Ctrl+V do what its edit menu's Select All, Copy, Cut and Paste
//     do (UIDesktopKeys.h): Ctrl+V pastes the desktop's text, Ctrl+C and Ctrl+X put the
//     selection there.
//   - Closing the window terminates the application, as SIGTERM does; also while the chooser
//     is up (it goes at once, unanswered).
//
// This is a shared library of its own that the program loads only when it opens a window
// (WindowLoader.h); without a display (or with --headless) none of this happens and the app
// runs headless, with neither GTK nor WebKit loaded.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

namespace platform::window {

void screenMayHaveChanged();

class DesktopWindow {
  public:
    // Opens the window now (GTK initialised on first use); it goes on the screen when the loop
    // first draws, with its first picture (the display shows nothing of its own, nor what lay
    // under it, before). Null, with the reason, when the display cannot be opened. One window per process; a second call answers the first,
    // fitted to the main screen's size and scale of the moment (the window follows a change of
    // the device profile whenever it draws).
    static DesktopWindow* open(std::string* error = nullptr);
    static DesktopWindow* current();

    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;
    ~DesktopWindow();

    // The drawing area's size in pixels (screen points times the window's scale), and that scale.
    int pixelWidth() const;
    int pixelHeight() const;
    double scale() const;

    // Renders the screen now and redraws the window when the picture changed; returns whether
    // it did. The loop does this by itself; tests and benchmarks call it to measure.
    bool refresh();
    // How many times the picture changed and was redrawn; how many times the window painted.
    std::uint64_t frameCount() const;
    std::uint64_t paintCount() const;
    // Each new picture the window takes to show, as it hands it to the toolkit: the picture and
    // the time of the frame it was drawn at (the clock's; every presentation value in it is at
    // that time). For the tests of motion and the frame trace (FrameTrace.h); one observer,
    // none to stop.
    using FrameObserver = std::function<void(const graphics::Image& picture, double frameTime)>;
    void setFrameObserver(FrameObserver observer);

    // The X window that shows the screen from its top-left corner (0 on other display
    // servers), for input synthesis in tests, and the pixels the display server shows there now
    // (web views included).
    unsigned long nativeWindowId() const;
    graphics::ImagePtr capture() const;
    // Whether the window is mapped and has painted at least once.
    bool isShowing() const;
    // The picture chooser, for tests: whether one is up, and answering it as a person would,
    // with a file (false when it cannot be selected) or, with an empty path, Cancel.
    bool isChoosingPicture() const;
    bool answerPictureChooser(const std::string& path);
    // The folder the chooser shows (empty when none is up).
    std::string pictureChooserFolder() const;
    // For tests of the answer: a file selected in the chooser as a click on its row selects it
    // (an empty path: none; false when no chooser is up or the file cannot be), and a step run
    // each time the answer is about to press Open, before it looks at the selection a last
    // time (an empty one: none).
    bool selectInPictureChooser(const std::string& path);
    void setBeforePictureChooserOpens(std::function<void()> step);
    // The chooser's X window and the place on the display's screen, in pixels, where the
    // window last put it over the app's window; a zero window when no chooser is up.
    struct ChooserPlace {
        unsigned long window = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };
    ChooserPlace pictureChooserPlace() const;
    // The texts the chooser shows (its labels: places, column titles, buttons; and what its
    // text fields hold), each with where it stands on the display's screen, in pixels; none
    // when no chooser is up.
    // A text's lines and the width of its widest line as laid out, in pixels, tell whether it
    // is shown whole in its place.
    struct ShownText {
        std::string text;
        int x = 0, y = 0, width = 0, height = 0;
        int lines = 1, textWidth = 0;
    };
    std::vector<ShownText> pictureChooserTexts() const;
    // The dialogs the chooser brings up over itself (an error it tells, a question it asks)
    // that are on the screen now: each one's X window and its texts, as above.
    struct ChooserDialog {
        unsigned long window = 0;
        std::vector<ShownText> texts;
    };
    std::vector<ChooserDialog> pictureChooserDialogs() const;

    // The window's state, opaque outside its source file.
    struct Impl;

  private:
    friend void screenMayHaveChanged();
    DesktopWindow();
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::window
