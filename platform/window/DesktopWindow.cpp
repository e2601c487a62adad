#include "platform/window/DesktopWindow.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <malloc.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageIO.h"
#include "platform/services/Device.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIEscapeKey.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UIDesktopKeys.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/Chrome.h"
#include "platform/uikit/detail/Commit.h"
#include "platform/window/FrameTrace.h"
#include "platform/window/WebEngine.h"

// Last: Xlib's macros (Bool, Status, None) must not reach the headers above.
#include <cairo-xlib.h>
#include <gdk/gdkx.h>

namespace platform::window {

using ui::Point;
using ui::Rect;
using ui::UIApplication;

namespace {

// GLib's default main context polled and dispatched as part of the main run loop.
class GLibPump final : public RunLoop::Embedded {
  public:
    // Returns the longest the loop may sleep before the window's next frame (seconds; negative
    // when no frame is planned).
    using BeforeWait = std::function<double(bool activity, double plannedWait)>;
    explicit GLibPump(BeforeWait beforeWait) : beforeWait_(std::move(beforeWait)) {
        context_ = g_main_context_default();
        g_main_context_acquire(context_);
    }
    ~GLibPump() override { g_main_context_release(context_); }

    double prepare(bool activity, double plannedWait, std::vector<pollfd>& fds) override {
        const double untilFrame = beforeWait_ ? beforeWait_(activity, plannedWait) : -1.0;
        Pass pass;
        gboolean ready = g_main_context_prepare(context_, &pass.priority);
        gint timeout = -1;
        pass.fds.resize(16);
        while (true) {
            int n = g_main_context_query(context_, pass.priority, &timeout, pass.fds.data(),
                                         static_cast<gint>(pass.fds.size()));
            if (n <= static_cast<int>(pass.fds.size())) {
                pass.fds.resize(static_cast<std::size_t>(n));
                break;
            }
            pass.fds.resize(static_cast<std::size_t>(n));
        }
        for (const GPollFD& g : pass.fds)
            fds.push_back(pollfd{g.fd, static_cast<short>(g.events), 0});
        passes_.push_back(std::move(pass));
        if (ready) return 0;
        const double glibWait = timeout < 0 ? -1.0 : timeout / 1000.0;
        if (untilFrame < 0) return glibWait;
        return glibWait < 0 ? untilFrame : std::min(glibWait, untilFrame);
    }

    bool dispatch(const std::vector<pollfd>& fds) override {
        Pass pass = std::move(passes_.back());
        passes_.pop_back();
        for (std::size_t i = 0; i < pass.fds.size() && i < fds.size(); ++i)
            pass.fds[i].revents = static_cast<gushort>(fds[i].revents);
        bool ready = g_main_context_check(context_, pass.priority, pass.fds.data(),
                                          static_cast<gint>(pass.fds.size()));
        // Dispatching may run the loop again (a modal wait in a handler): this pass is done
        // with its descriptors by now.
        if (ready) g_main_context_dispatch(context_);
        // A pass dispatches only the most urgent sources that are ready, and the main loop's
        // own work comes between passes (a redrawn screen takes a good part of a frame). While
        // a busy source of higher priority (a web page's messages) is ready at every pass, the
        // toolkit's drawing, which has a low one, would wait for as long: what else is ready now
        // is dispatched in this pass as well, a few rounds at most.
        for (int round = 0; ready && round < kCatchUpRounds; ++round) {
            if (!g_main_context_iteration(context_, FALSE)) break;
        }
        return ready;
    }

  private:
    static constexpr int kCatchUpRounds = 8;
    struct Pass {
        gint priority = 0;
        std::vector<GPollFD> fds;
    };
    GMainContext* context_;
    BeforeWait beforeWait_;
    std::vector<Pass> passes_;
};

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

DesktopWindow* gWindow = nullptr;

// The frontmost visible window whose hit-testing takes the point (screen points).
std::shared_ptr<ui::UIWindow> windowAt(Point p) {
    for (auto& w : UIApplication::sharedApplication().visibleWindowsFrontToBack()) {
        Point local{p.x - w->frame().origin.x, p.y - w->frame().origin.y};
        if (w->hitTest(local, nullptr)) return w;
    }
    return nullptr;
}

Point inWindow(const ui::UIWindow& w, Point p) {
    return Point{p.x - w.frame().origin.x, p.y - w.frame().origin.y};
}

bool contains(const Rect& r, Point p) {
    return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

}  // namespace

struct DesktopWindow::Impl {
    GtkWidget* window = nullptr;
    GtkWidget* overlay = nullptr;
    GtkWidget* area = nullptr;
    GtkWidget* webLayer = nullptr;
    // Over the web views: what the screens put over a live page (a banner, a notice, a bar),
    // drawn by the renderer in the page's place. Pages are native widgets stacked over the
    // drawing area, so anything drawn there only would stay hidden under them. It takes the
    // pointer where it shows something and lets it through to the page everywhere else.
    GtkWidget* cover = nullptr;
    struct CoverPiece {
        int x = 0, y = 0;
        graphics::ImagePtr picture;
    };
    std::vector<CoverPiece> coverPieces;
    GtkIMContext* im = nullptr;
    std::unique_ptr<GLibPump> pump;
    // Whether the window has been put on the screen (it is, with its first picture), and
    // whether the web engine has been started.
    bool shown = false;
    bool webStarted = false;
    // The phone's screen in points, and the scale it is drawn at: the screen's own (2x) where
    // that fits the work area of the desktop's screen, otherwise the largest that fits. The
    // screen is rendered at that scale (text and lines drawn for it, not a picture stretched).
    ui::Size points;
    double preferredScale = 1;
    double scale = 1;
    int width = 0, height = 0;
    // What the window manager's frame adds around the drawing area, once it is known.
    int frameExtraWidth = 0, frameExtraHeight = 0;

    graphics::ImagePtr frame;
    std::uint64_t frames = 0, paints = 0;
    DesktopWindow::FrameObserver frameObserver;
    bool dirty = true;
    // A frame of something that moves is due: it is drawn at the loop's next look, busy or not.
    bool frameDue = false;
    double lastRefresh = 0;
    // A picture drawn that the toolkit has not yet put on the screen (it paints at its own
    // frame clock's next tick), and since when.
    bool unpainted = false;
    double unpaintedSince = 0;
    // Wakes the loop for the next frame while something on the screen moves.
    std::shared_ptr<Timer> frameTimer;
    double frameTimerAt = 0;
    // Wakes the loop when the status bar's clock turns to its next minute.
    std::shared_ptr<Timer> clockTimer;
    double clockTimerAt = 0;
    // Work that waits until the window has painted all of itself again (see whenRepainted):
    // the paint it waits to be passed, and since when it waits.
    struct AfterRepaint {
        std::uint64_t paintsBefore = 0;
        double since = 0;
        std::function<void()> then;
    };
    std::vector<AfterRepaint> afterRepaint;
    // The picture that is the window's background now (lastPictureUnderneath); null while it
    // is black.
    graphics::ImagePtr underneath;
    // The longest a window that does not paint (hidden, or a display server that holds its
    // paints) keeps that work waiting.
    static constexpr double kLongestRepaintWait = 0.5;
    static constexpr double kRepaintLook = 0.01;

    // The touch sequence under way.
    std::weak_ptr<ui::UIWindow> touchWindow;
    // A drag that became a scroll: the scroll view it moves, and how the finger went.
    static constexpr double kDragSlop = 10;  // points
    std::weak_ptr<ui::UIScrollView> dragCandidate;
    std::weak_ptr<ui::UIScrollView> scrolling;
    Point lastDragAt;
    guint32 lastDragTime = 0;
    Point dragVelocity;
    bool touching = false;
    bool pinching = false;
    Point pinchCenter;
    Point pressAt;
    guint32 lastPressTime = 0;
    Point lastPressAt{-1000, -1000};
    int tapCount = 1;

    Point toPoints(double x, double y) const { return Point{x / scale, y / scale}; }

    std::vector<Point> pinchFingers(Point p) const {
        // The fingers sit either side of the pressed point; a drag to the right spreads them.
        double half = std::max(4.0, 40 + (p.x - pinchCenter.x));
        return {Point{pinchCenter.x - half, pinchCenter.y},
                Point{pinchCenter.x + half, pinchCenter.y}};
    }

    bool modalPress(Point p) {
        Rect screen = ui::UIScreen::mainScreen().bounds();
        auto alerts = ui::UIAlertView::visibleAlerts();
        if (!alerts.empty()) {
            auto alert = alerts.back();
            auto layout = ui::detail::alertLayout(*alert, screen);
            for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
                if (contains(layout.buttons[i], p)) {
                    alert->pressButtonAtIndex(static_cast<int>(i));
                    return true;
                }
            }
            for (std::size_t i = 0; i < layout.fields.size(); ++i) {
                if (contains(layout.fields[i], p)) {
                    if (auto field = alert->textFieldAtIndex(static_cast<int>(i)))
                        field->becomeFirstResponder();
                    return true;
                }
            }
            return true;
        }
        auto sheets = ui::UIActionSheet::visibleSheets();
        if (!sheets.empty()) {
            auto sheet = sheets.back();
            auto layout = ui::detail::actionSheetLayout(*sheet, screen);
            for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
                if (contains(layout.buttons[i], p)) {
                    sheet->pressButtonAtIndex(static_cast<int>(i));
                    return true;
                }
            }
            return true;
        }
        return false;
    }

    // A touch taken, for a trace of the program's motion (what a tap asks for begins at the
    // end of the turn that took it).
    static void noteTouch(const char* phase) {
        if (!ui::detail::observesMotion()) return;
        const double now = Clock::now();
        ui::detail::noteMotion({"touch", phase, ui::detail::currentTurn(),
                                ui::detail::currentTurn(), now, now, 0, ""});
    }

    void press(GdkEventButton* e) {
        if (e->type != GDK_BUTTON_PRESS || e->button != 1) return;
        noteTouch("began");
        Point p = toPoints(e->x, e->y);
        // A key of the keyboard up for a page's field leaves the desktop's focus on the page,
        // so the field keeps it (and the desktop's keys go on typing there).
        if (!(ui::UIKeyboard::covers(p) &&
              std::dynamic_pointer_cast<ui::UIWebView>(ui::UIResponder::currentFirstResponder())))
            gtk_widget_grab_focus(area);
        GtkSettings* settings = gtk_widget_get_settings(area);
        gint doubleTime = 400, doubleDistance = 5;
        g_object_get(settings, "gtk-double-click-time", &doubleTime, "gtk-double-click-distance",
                     &doubleDistance, nullptr);
        bool again = e->time - lastPressTime <= static_cast<guint32>(doubleTime) &&
                     std::abs(p.x - lastPressAt.x) * scale <= doubleDistance &&
                     std::abs(p.y - lastPressAt.y) * scale <= doubleDistance;
        tapCount = again ? tapCount + 1 : 1;
        lastPressTime = e->time;
        lastPressAt = p;
        if (touching) cancelTouches();
        if (modalPress(p)) return;
        if (UIApplication::sharedApplication().isIgnoringInteractionEvents()) return;
        auto w = windowAt(p);
        if (!w) return;
        touchWindow = w;
        touching = true;
        pressAt = p;
        Point local = inWindow(*w, p);
        if (e->state & GDK_CONTROL_MASK) {
            pinching = true;
            pinchCenter = local;
            w->touchesBeganAt(pinchFingers(local), 1);
        } else {
            pinching = false;
            // A drag on the keyboard moves nothing under it.
            if (ui::UIKeyboard::covers(p)) {
                dragCandidate.reset();
            } else {
                dragCandidate = draggableScrollView(w->hitTest(local, nullptr));
            }
            w->touchesBeganAt({local}, tapCount);
        }
    }

    // The scroll view a finger drag starting on `hit` moves: the nearest enabled one with room
    // to scroll, unless a view on the way has gesture recognisers of its own that follow a
    // moving finger (they get the drag). Taps and holds stay still: a drag past the slop
    // cancels them, as the phone's scroll views do.
    static bool followsDrags(const ui::UIView& v) {
        for (auto& r : v.gestureRecognizers()) {
            if (!std::dynamic_pointer_cast<ui::UITapGestureRecognizer>(r) &&
                !std::dynamic_pointer_cast<ui::UILongPressGestureRecognizer>(r))
                return true;
        }
        return false;
    }

    static std::shared_ptr<ui::UIScrollView> draggableScrollView(std::shared_ptr<ui::UIView> hit) {
        for (auto v = std::move(hit); v; v = v->superview()) {
            if (followsDrags(*v)) return nullptr;
            auto sv = std::dynamic_pointer_cast<ui::UIScrollView>(v);
            if (!sv || !sv->isScrollEnabled()) continue;
            Point min = sv->minimumContentOffset(), max = sv->maximumContentOffset();
            if (max.x > min.x || max.y > min.y) return sv;
        }
        return nullptr;
    }

    void move(double x, double y, guint32 time) {
        Point p = toPoints(x, y);
        if (auto sv = scrolling.lock()) {
            Point delta{p.x - lastDragAt.x, p.y - lastDragAt.y};
            sv->dragBy(delta);
            if (time > lastDragTime) {
                double ms = time - lastDragTime;
                dragVelocity = Point{-delta.x / ms, -delta.y / ms};
            }
            lastDragAt = p;
            lastDragTime = time;
            return;
        }
        auto w = touchWindow.lock();
        if (!touching || !w || !w->isTouchSequenceActive()) return;
        Point local = inWindow(*w, p);
        if (pinching) {
            w->touchesMovedTo(pinchFingers(local));
            return;
        }
        if (auto sv = dragCandidate.lock()) {
            // Past a small slop the finger moves the content, and the touch on what lies under
            // it is cancelled, as the phone's scroll views do.
            Point d{p.x - pressAt.x, p.y - pressAt.y};
            Point min = sv->minimumContentOffset(), max = sv->maximumContentOffset();
            bool alongY = std::abs(d.y) > kDragSlop && max.y > min.y;
            bool alongX = std::abs(d.x) > kDragSlop && max.x > min.x;
            if (alongX || alongY) {
                w->touchesCancelledNow();
                touching = false;
                dragCandidate.reset();
                scrolling = sv;
                sv->beginDragging();
                sv->dragBy(Point{alongX ? d.x : 0, alongY ? d.y : 0});
                lastDragAt = p;
                lastDragTime = time;
                dragVelocity = Point{};
                return;
            }
        }
        w->touchesMovedTo({local});
    }

    void release(GdkEventButton* e) {
        if (e->button != 1) return;
        noteTouch("ended");
        if (auto sv = scrolling.lock()) {
            scrolling.reset();
            // A finger that stopped before lifting flings nothing.
            bool flung = e->time - lastDragTime < 100;
            sv->endDragging(flung ? dragVelocity : Point{});
            return;
        }
        scrolling.reset();
        dragCandidate.reset();
        if (!touching) return;
        touching = false;
        auto w = touchWindow.lock();
        if (!w || !w->isTouchSequenceActive()) return;
        Point local = inWindow(*w, toPoints(e->x, e->y));
        if (pinching) {
            w->touchesEndedAt(pinchFingers(local));
        } else {
            w->touchesEndedAt({local});
        }
    }

    void cancelTouches() {
        touching = false;
        dragCandidate.reset();
        if (auto sv = scrolling.lock()) sv->endDragging();
        scrolling.reset();
        if (auto w = touchWindow.lock(); w && w->isTouchSequenceActive()) w->touchesCancelledNow();
    }

    void scroll(GdkEventScroll* e) {
        const double step = 40;  // points per wheel notch
        double dx = 0, dy = 0;
        switch (e->direction) {
            case GDK_SCROLL_UP:
                dy = -step;
                break;
            case GDK_SCROLL_DOWN:
                dy = step;
                break;
            case GDK_SCROLL_LEFT:
                dx = -step;
                break;
            case GDK_SCROLL_RIGHT:
                dx = step;
                break;
            case GDK_SCROLL_SMOOTH: {
                double sx = 0, sy = 0;
                gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(e), &sx, &sy);
                dx = sx * step;
                dy = sy * step;
                break;
            }
        }
        if (dx == 0 && dy == 0) return;
        if (!ui::UIAlertView::visibleAlerts().empty() ||
            !ui::UIActionSheet::visibleSheets().empty())
            return;
        Point p = toPoints(e->x, e->y);
        if (ui::UIKeyboard::covers(p)) return;
        auto w = windowAt(p);
        if (!w) return;
        for (auto v = w->hitTest(inWindow(*w, p), nullptr); v; v = v->superview()) {
            auto sv = std::dynamic_pointer_cast<ui::UIScrollView>(v);
            if (!sv || !sv->isScrollEnabled()) continue;
            Point min = sv->minimumContentOffset(), max = sv->maximumContentOffset();
            bool canX = dx != 0 && max.x > min.x, canY = dy != 0 && max.y > min.y;
            if (!canX && !canY) continue;
            Point at = sv->contentOffset();
            Point to = sv->clampedOffset(Point{at.x + (canX ? dx : 0), at.y + (canY ? dy : 0)});
            if (to.x != at.x || to.y != at.y) sv->setContentOffset(to, false);
            return;
        }
    }

    // Text input goes to the first responder when it takes text.
    static bool takesText(const std::shared_ptr<ui::UIResponder>& r) {
        return std::dynamic_pointer_cast<ui::UITextField>(r) ||
               std::dynamic_pointer_cast<ui::UITextView>(r) ||
               std::dynamic_pointer_cast<ui::UIWebView>(r);
    }

    void commit(const char* text) {
        auto r = ui::UIResponder::currentFirstResponder();
        if (auto field = std::dynamic_pointer_cast<ui::UITextField>(r)) {
            field->insertText(text);
        } else if (auto view = std::dynamic_pointer_cast<ui::UITextView>(r)) {
            view->insertText(text);
        } else if (auto page = std::dynamic_pointer_cast<ui::UIWebView>(r)) {
            page->insertText(text);
        }
    }

    void placeInputMethod() {
        auto r = ui::UIResponder::currentFirstResponder();
        auto v = std::dynamic_pointer_cast<ui::UIView>(r);
        if (!v || !v->window()) return;
        auto w = v->window();
        Rect inW = v->convertRectToView(v->bounds(), w.get());
        GdkRectangle area{static_cast<int>((inW.minX() + w->frame().origin.x) * scale),
                          static_cast<int>((inW.minY() + w->frame().origin.y) * scale),
                          static_cast<int>(inW.size.width * scale),
                          static_cast<int>(inW.size.height * scale)};
        gtk_im_context_set_cursor_location(im, &area);
    }

    // The edit keys (Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V): the letter they are pressed with, or 0.
    static char editKey(const GdkEventKey* e) {
        if ((e->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return 0;
        switch (gdk_keyval_to_lower(e->keyval)) {
            case GDK_KEY_a:
                return 'a';
            case GDK_KEY_c:
                return 'c';
            case GDK_KEY_x:
                return 'x';
            case GDK_KEY_v:
                return 'v';
            default:
                return 0;
        }
    }

    bool key(GdkEventKey* e) {
        auto r = ui::UIResponder::currentFirstResponder();
        const bool text = takesText(r);
        if (text) {
            // What the input's edit menu does, with the desktop's clipboard (UIDesktopKeys).
            if (const char letter = editKey(e)) {
                if (e->type == GDK_KEY_PRESS) ui::UIDesktopKeys::pressWithControl(letter);
                return true;
            }
            if (e->type == GDK_KEY_PRESS) placeInputMethod();
            if (gtk_im_context_filter_keypress(im, e)) return true;
        }
        // Escape closes the screen that asked for it (the movie player).
        if (e->type == GDK_KEY_PRESS && e->keyval == GDK_KEY_Escape && ui::UIEscapeKey::press())
            return true;
        if (!text || e->type != GDK_KEY_PRESS) return false;
        switch (e->keyval) {
            case GDK_KEY_Return:
            case GDK_KEY_KP_Enter:
                if (auto field = std::dynamic_pointer_cast<ui::UITextField>(r)) {
                    field->pressReturnKey();
                } else if (auto view = std::dynamic_pointer_cast<ui::UITextView>(r)) {
                    view->insertText("\n");
                } else if (auto page = std::dynamic_pointer_cast<ui::UIWebView>(r)) {
                    page->pressReturnKey();
                }
                return true;
            case GDK_KEY_BackSpace:
                if (auto field = std::dynamic_pointer_cast<ui::UITextField>(r)) {
                    field->deleteBackward();
                } else if (auto view = std::dynamic_pointer_cast<ui::UITextView>(r)) {
                    view->deleteBackward();
                } else if (auto page = std::dynamic_pointer_cast<ui::UIWebView>(r)) {
                    page->deleteBackward();
                }
                return true;
            default:
                return false;
        }
    }

    // The work area (the screen less its panels and docks) of the monitor the window is on, or
    // of the primary one before the window is shown.
    GdkRectangle workArea() const {
        GdkDisplay* display = gtk_widget_get_display(window);
        GdkMonitor* monitor = nullptr;
        if (GdkWindow* w = gtk_widget_get_window(window))
            monitor = gdk_display_get_monitor_at_window(display, w);
        if (!monitor) monitor = gdk_display_get_primary_monitor(display);
        if (!monitor) monitor = gdk_display_get_monitor(display, 0);
        GdkRectangle area{0, 0, 0, 0};
        if (monitor) gdk_monitor_get_workarea(monitor, &area);
        return area;
    }

    static int pixelsFor(double pointsLength, double s) {
        // As the renderer sizes its bitmap.
        return static_cast<int>(std::ceil(pointsLength * s - 1e-9));
    }

    // The largest scale up to the preferred one at which the screen fits into room pixels.
    double fittingScale(int roomWidth, int roomHeight) const {
        if (roomWidth <= 0 || roomHeight <= 0 || points.width <= 0 || points.height <= 0)
            return preferredScale;
        double s = std::min({preferredScale, roomWidth / points.width, roomHeight / points.height});
        s = std::floor(s * 1000) / 1000;
        while (s > kSmallestScale &&
               (pixelsFor(points.width, s) > roomWidth || pixelsFor(points.height, s) > roomHeight))
            s -= 0.001;
        return std::max(s, kSmallestScale);
    }
    static constexpr double kSmallestScale = 0.25;

    void applyScale(double s) {
        scale = s;
        width = pixelsFor(points.width, s);
        height = pixelsFor(points.height, s);
        gtk_widget_set_size_request(area, width, height);
        if (gtk_widget_get_realized(window)) gtk_window_resize(GTK_WINDOW(window), width, height);
        frame.reset();
        dirty = true;
    }

    // Fits the window, frame included, into the work area; true when the scale changed.
    bool fitToWorkArea() {
        GdkRectangle room = workArea();
        double s = fittingScale(room.width - frameExtraWidth, room.height - frameExtraHeight);
        if (s == scale && width == pixelsFor(points.width, s) &&
            height == pixelsFor(points.height, s))
            return false;
        applyScale(s);
        return true;
    }

    // The window manager has framed, moved or resized the window: once its frame is known the
    // window fits again with it (also on another monitor), and a frame that then reaches past
    // the work area moves into it.
    void framed() {
        GdkWindow* w = gtk_widget_get_window(window);
        if (!w) return;
        GdkRectangle outer;
        gdk_window_get_frame_extents(w, &outer);
        int extraWidth = std::max(0, outer.width - gdk_window_get_width(w));
        int extraHeight = std::max(0, outer.height - gdk_window_get_height(w));
        const bool newFrame = extraWidth != frameExtraWidth || extraHeight != frameExtraHeight;
        frameExtraWidth = extraWidth;
        frameExtraHeight = extraHeight;
        bool rescaled = fitToWorkArea();
        // Only a window the fit has changed is moved: one the user moved stays where it is.
        if (!newFrame && !rescaled) return;
        GdkRectangle room = workArea();
        int outerWidth = width + frameExtraWidth, outerHeight = height + frameExtraHeight;
        int x = std::clamp(outer.x, room.x, std::max(room.x, room.x + room.width - outerWidth));
        int y = std::clamp(outer.y, room.y, std::max(room.y, room.y + room.height - outerHeight));
        if (room.width > 0 && (x != outer.x || y != outer.y))
            gtk_window_move(GTK_WINDOW(window), x, y);
        if (rescaled) refresh();
    }

    // The phone's screen the window shows is the main screen's: a new device profile (a test
    // for another phone) fits the window to its size and scale again.
    void followScreenSize() {
        const ui::Size now = ui::UIScreen::mainScreen().bounds().size;
        double s = ui::UIScreen::mainScreen().scale();
        if (s <= 0) s = 1;
        if (now.width == points.width && now.height == points.height && s == preferredScale) return;
        points = now;
        preferredScale = s;
        fitToWorkArea();
    }

    bool refresh() {
        followScreenSize();
        followStatusBarClock();
        dirty = false;
        frameDue = false;
        lastRefresh = monotonicSeconds();
        placeWebViews(!ui::UIAlertView::visibleAlerts().empty() ||
                          !ui::UIActionSheet::visibleSheets().empty(),
                      scale);
        std::string error;
        auto image = ui::UIViewRenderer::renderScreen(scale, &error);
        if (!image) {
            log("DesktopWindow: cannot draw the screen: " + error);
            return false;
        }
        const double frameTime = ui::detail::screenFrameOfThisTurn().value_or(Clock::now());
        const bool covered = refreshCover();
        if (samePixels(frame, image)) {
            if (covered) ++frames;
            return covered;
        }
        frame = std::move(image);
        ++frames;
        gtk_widget_queue_draw(area);
        unpainted = true;
        unpaintedSince = monotonicSeconds();
        if (!shown) show();
        if (frameObserver) frameObserver(*frame, frameTime);
        return true;
    }

    // The status bar shows the time of day: while it is shown, the screen is drawn again as
    // its minute turns, so a screen where nothing else changes still shows the time.
    void followStatusBarClock() {
        if (ui::UIApplication::sharedApplication().isStatusBarHidden()) {
            if (clockTimer) clockTimer->invalidate();
            clockTimer.reset();
            return;
        }
        const double now = Clock::now();
        const double next = (std::floor(now / 60) + 1) * 60;
        if (clockTimer && clockTimer->isValid() && clockTimerAt == next) return;
        if (clockTimer) clockTimer->invalidate();
        clockTimerAt = next;
        clockTimer = Timer::scheduled(next - now, false, [this](Timer&) {
            clockTimer.reset();
            dirty = true;
        });
    }

    // The window goes on the screen with its first picture ready, so the first thing it shows
    // is that picture: never what lay under it, nor a picture of its own. Until its first
    // paint comes the display fills it black (its background), as the launch picture starts.
    void show() {
        shown = true;
        gtk_widget_realize(window);
        if (GdkWindow* w = gtk_widget_get_window(window); w && GDK_IS_X11_WINDOW(w)) {
            Display* x = GDK_WINDOW_XDISPLAY(w);
            XSetWindowBackground(x, GDK_WINDOW_XID(w), BlackPixel(x, DefaultScreen(x)));
        }
        gtk_widget_show_all(window);
        gtk_widget_grab_focus(area);
    }

    // What the display shows where another window over this one goes (the chooser, or any
    // other program's window), before this one has painted there: its background. From the
    // first paint on, that background is the window's last picture (made into a picture of the
    // display's own, each time the picture changes), so the screen shows there at once, never
    // black; only before the first paint is it black.
    void lastPictureUnderneath() {
        GdkWindow* w = gtk_widget_get_window(window);
        if (!frame || frame == underneath || !w || !GDK_IS_X11_WINDOW(w)) return;
        Display* x = GDK_WINDOW_XDISPLAY(w);
        GdkVisual* visual = gdk_window_get_visual(w);
        const int width = frame->pixelWidth(), height = frame->pixelHeight();
        Pixmap pixmap = XCreatePixmap(x, GDK_WINDOW_XID(w), static_cast<unsigned>(width),
                                      static_cast<unsigned>(height),
                                      static_cast<unsigned>(gdk_visual_get_depth(visual)));
        cairo_surface_t* target =
            cairo_xlib_surface_create(x, pixmap, GDK_VISUAL_XVISUAL(visual), width, height);
        cairo_surface_t* source = surfaceOf(*frame);
        cairo_t* cr = cairo_create(target);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(source);
        cairo_surface_flush(target);
        cairo_surface_destroy(target);
        // The window keeps the picture; the pixmap itself is not needed any more.
        XSetWindowBackgroundPixmap(x, GDK_WINDOW_XID(w), pixmap);
        XFreePixmap(x, pixmap);
        underneath = frame;
    }

    // The web engine starts (its first page process, a good part of a second of the main
    // thread on a busy machine, after the pages' fonts are written on a thread of their own)
    // at the first moment the window is on the screen and nothing on it moves, so that no
    // frame of an animation waits for it; a screen that needs a page before then starts it
    // itself.
    void startWebEngineWhenStill(double plannedWait) {
        if (webStarted || !shown || plannedWait <= 0 || frameTimer) return;
        if (std::isfinite(ui::UIViewRenderer::nextFrameTime())) return;
        webStarted = true;
        prepareWebKit();
    }

    static bool samePixels(const graphics::ImagePtr& a, const graphics::ImagePtr& b) {
        return a && b && a->pixelWidth() == b->pixelWidth() &&
               a->pixelHeight() == b->pixelHeight() &&
               std::memcmp(a->pixels(), b->pixels(),
                           static_cast<std::size_t>(a->pixelWidth()) * a->pixelHeight() * 4) == 0;
    }

    static bool isClear(const graphics::Image& picture) {
        const std::uint32_t* p = picture.pixels();
        const std::size_t n = static_cast<std::size_t>(picture.pixelWidth()) * picture.pixelHeight();
        return std::all_of(p, p + n, [](std::uint32_t word) { return (word >> 24) == 0; });
    }

    // Draws again what stands over each live page; true when that changed. The cover then
    // takes the pointer over what it shows (more than half opaque), so a click on a banner over
    // a page is the banner's, and one beside it the page's.
    bool refreshCover() {
        std::vector<CoverPiece> pieces;
        for (const ShownPage& page : shownPages()) {
            if (page.width <= 0 || page.height <= 0) continue;
            const Rect place{page.x / scale, page.y / scale, page.width / scale,
                             page.height / scale};
            auto over = ui::UIViewRenderer::renderScreenOver(*page.view, place, scale);
            if (!over || isClear(*over)) continue;
            pieces.push_back(CoverPiece{page.x, page.y, std::move(over)});
        }
        const bool same = pieces.size() == coverPieces.size() &&
                          std::equal(pieces.begin(), pieces.end(), coverPieces.begin(),
                                     [](const CoverPiece& a, const CoverPiece& b) {
                                         return a.x == b.x && a.y == b.y &&
                                                samePixels(a.picture, b.picture);
                                     });
        if (same) return false;
        coverPieces = std::move(pieces);
        cairo_region_t* shape = cairo_region_create();
        for (const CoverPiece& piece : coverPieces) {
            cairo_surface_t* surface = surfaceOf(*piece.picture);
            cairo_region_t* drawn = gdk_cairo_region_create_from_surface(surface);
            cairo_surface_destroy(surface);
            cairo_region_translate(drawn, piece.x, piece.y);
            cairo_region_union(shape, drawn);
            cairo_region_destroy(drawn);
        }
        gtk_widget_input_shape_combine_region(cover, shape);
        cairo_region_destroy(shape);
        gtk_widget_queue_draw(cover);
        return true;
    }

    static cairo_surface_t* surfaceOf(const graphics::Image& picture) {
        return cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(picture.pixels())),
            CAIRO_FORMAT_ARGB32, picture.pixelWidth(), picture.pixelHeight(),
            picture.pixelWidth() * 4);
    }

    void paintCover(cairo_t* cr) {
        for (const CoverPiece& piece : coverPieces) {
            cairo_surface_t* surface = surfaceOf(*piece.picture);
            cairo_set_source_surface(cr, surface, piece.x, piece.y);
            cairo_paint(cr);
            cairo_surface_destroy(surface);
        }
    }

    // Runs `then` on the main loop once the whole window has been painted again and the
    // display has the picture: after a window over it went, work that holds the loop waits for
    // it (until it comes, the display shows the window's last picture, its background, where
    // the other window was).
    void whenRepainted(std::function<void()> then) {
        // The display takes the other window away now, so the paint asked for here comes
        // after it has uncovered the window.
        gdk_display_sync(gtk_widget_get_display(window));
        gtk_widget_queue_draw(window);
        afterRepaint.push_back(AfterRepaint{paints, monotonicSeconds(), std::move(then)});
    }

    // Hands on the work whose paint has come (or that waited its longest).
    void runRepainted() {
        if (afterRepaint.empty()) return;
        const bool painting = gtk_widget_get_mapped(window);
        const double now = monotonicSeconds();
        std::vector<std::function<void()>> due;
        afterRepaint.erase(std::remove_if(afterRepaint.begin(), afterRepaint.end(),
                                          [&](AfterRepaint& waiting) {
                                              if (painting && paints <= waiting.paintsBefore &&
                                                  now - waiting.since < kLongestRepaintWait)
                                                  return false;
                                              due.push_back(std::move(waiting.then));
                                              return true;
                                          }),
                           afterRepaint.end());
        if (due.empty()) return;
        // The painted picture reaches the display before the work begins.
        gdk_display_flush(gtk_widget_get_display(window));
        for (auto& then : due) RunLoop::main().post(std::move(then));
    }

    // Draws what changed when the loop is about to sleep; returns the longest the loop may
    // then sleep before the next frame (see planNextFrame).
    double beforeWait(bool activity, double plannedWait) {
        runRepainted();
        dirty |= activity;
        // A picture not yet on the screen is not drawn over: the next is drawn once the toolkit
        // has painted it (every picture drawn is seen; on a loaded machine, where the toolkit
        // paints late, drawing on would replace pictures before they show). A window that
        // does not paint (not mapped) holds nothing back, nor a paint late by more than 0.1 s;
        // on a manual clock frames come as the clock is moved, never by waiting.
        const bool awaitingPaint = unpainted && shown && !Clock::isManual() &&
                                   gtk_widget_get_mapped(area) &&
                                   monotonicSeconds() - unpaintedSince < 0.1;
        // Draw when the loop goes idle, or when a frame of something that moves is due (a loop
        // kept busy by work that comes after an animation began must not eat its frames); a
        // loop that stays busy still shows its other changes a few times a second.
        if (dirty && !awaitingPaint &&
            (plannedWait > 0 || frameDue || monotonicSeconds() - lastRefresh > 0.1))
            refresh();
        double untilFrame = planNextFrame();
        // While a paint is awaited the loop looks again soon, without spinning.
        if (awaitingPaint && dirty) untilFrame = 0.002;
        // While work waits for a paint, the loop looks again soon whether it came.
        if (!afterRepaint.empty())
            untilFrame = untilFrame < 0 ? kRepaintLook : std::min(untilFrame, kRepaintLook);
        startWebEngineWhenStill(plannedWait);
        return untilFrame;
    }

    // While something moves (an animation, a turning spinner) the screen is drawn again at
    // its next frame; when nothing does, no timer runs and nothing is drawn. Returns how long
    // the loop may sleep before that frame (0 when it is due already: the drawing took longer
    // than a frame), negative when none is planned. The loop has planned its sleep before it
    // asks, so a frame timer made now would not shorten it: the answer does. On a manual clock
    // the frame comes when the clock is moved to it, never by sleeping.
    double planNextFrame() {
        double next = ui::UIViewRenderer::nextFrameTime();
        if (!std::isfinite(next)) {
            if (frameTimer) frameTimer->invalidate();
            frameTimer.reset();
            return -1.0;
        }
        if (next <= Clock::now()) {
            // Due already: drawn at the loop's next look, which comes without a sleep.
            if (frameTimer) frameTimer->invalidate();
            frameTimer.reset();
            dirty = true;
            frameDue = true;
            return 0.0;
        }
        const double wait = Clock::isManual() ? -1.0 : next - Clock::now();
        if (frameTimer && frameTimer->isValid() && frameTimerAt <= next)
            return Clock::isManual() ? -1.0 : std::max(0.0, frameTimerAt - Clock::now());
        if (frameTimer) frameTimer->invalidate();
        frameTimerAt = next;
        frameTimer = Timer::scheduled(std::max(0.0, next - Clock::now()), false, [this](Timer&) {
            frameTimer.reset();
            dirty = true;
            frameDue = true;
        });
        return wait;
    }

    void paint(cairo_t* cr) {
        ++paints;
        unpainted = false;
        if (!frame) {
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_paint(cr);
            return;
        }
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(frame->pixels())),
            CAIRO_FORMAT_ARGB32, frame->pixelWidth(), frame->pixelHeight(),
            frame->pixelWidth() * 4);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        cairo_surface_destroy(surface);
        lastPictureUnderneath();
    }
};

namespace {

// Every input handler may change what the screens show.
DesktopWindow::Impl& changed(gpointer data) {
    auto* d = static_cast<DesktopWindow::Impl*>(data);
    d->dirty = true;
    return *d;
}

gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    static_cast<DesktopWindow::Impl*>(data)->paint(cr);
    return TRUE;
}
gboolean onCoverDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    static_cast<DesktopWindow::Impl*>(data)->paintCover(cr);
    return FALSE;
}
gboolean onPress(GtkWidget*, GdkEventButton* e, gpointer data) {
    changed(data).press(e);
    return TRUE;
}
gboolean onRelease(GtkWidget*, GdkEventButton* e, gpointer data) {
    changed(data).release(e);
    return TRUE;
}
gboolean onMotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
    if (e->state & GDK_BUTTON1_MASK) changed(data).move(e->x, e->y, e->time);
    return TRUE;
}
gboolean onGrabBroken(GtkWidget*, GdkEvent*, gpointer data) {
    changed(data).cancelTouches();
    return FALSE;
}
gboolean onScroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
    changed(data).scroll(e);
    return TRUE;
}
gboolean onKey(GtkWidget*, GdkEventKey* e, gpointer data) {
    return changed(data).key(e) ? TRUE : FALSE;
}
void onCommit(GtkIMContext*, const char* text, gpointer data) { changed(data).commit(text); }
gboolean onFocusIn(GtkWidget*, GdkEvent*, gpointer data) {
    gtk_im_context_focus_in(static_cast<DesktopWindow::Impl*>(data)->im);
    return FALSE;
}
gboolean onFocusOut(GtkWidget*, GdkEvent*, gpointer data) {
    gtk_im_context_focus_out(static_cast<DesktopWindow::Impl*>(data)->im);
    return FALSE;
}
void onRealize(GtkWidget* widget, gpointer data) {
    gtk_im_context_set_client_window(static_cast<DesktopWindow::Impl*>(data)->im,
                                     gtk_widget_get_window(widget));
}
gboolean onConfigure(GtkWidget*, GdkEventConfigure*, gpointer data) {
    static_cast<DesktopWindow::Impl*>(data)->framed();
    return FALSE;
}
void closeRequested();
gboolean onDelete(GtkWidget*, GdkEvent*, gpointer) {
    // The window stays until the application has gone through its termination.
    closeRequested();
    return TRUE;
}

// GTK's own texts (the chooser's places, columns, menus and messages) come from its gettext
// catalogs, picked by LANGUAGE; gettext heeds LANGUAGE only outside the C locale, the one of a
// program started without a locale. While a chooser is up they are read in the device's
// language, as the platform's other texts are (Simplified Chinese or English): LANGUAGE names
// it, and the message category leaves the C locale for C.UTF-8 (which changes no other
// category).
// Afterwards the process's own settings come back, so no other message (a system error text
// in a log) changes language for good.
}  // namespace
}  // namespace platform::window
extern "C" int _nl_msg_cat_cntr;
namespace platform::window {
namespace {

class ToolkitLanguage {
  public:
    void speakTheDevicesLanguage() {
        if (!active_) {
            const char* language = g_getenv("LANGUAGE");
            savedLanguage_ = language ? std::optional<std::string>(language) : std::nullopt;
            const char* messages = std::setlocale(LC_MESSAGES, nullptr);
            savedMessages_ = messages ? messages : "C";
            active_ = true;
        }
        g_setenv("LANGUAGE", Device::readsSimplifiedChinese() ? "zh_CN" : "en", TRUE);
        const bool plain = savedMessages_ == "C" || savedMessages_ == "POSIX";
        if (!std::setlocale(LC_MESSAGES, plain ? "C.UTF-8" : savedMessages_.c_str()))
            log("DesktopWindow: no locale for the toolkit's texts; they stay in English");
        catalogsChanged();
    }
    void restore() {
        if (!active_) return;
        active_ = false;
        if (savedLanguage_) {
            g_setenv("LANGUAGE", savedLanguage_->c_str(), TRUE);
        } else {
            g_unsetenv("LANGUAGE");
        }
        std::setlocale(LC_MESSAGES, savedMessages_.c_str());
        catalogsChanged();
    }

  private:
    // gettext keeps the texts it has translated until told that the catalogs changed, which
    // setting the same locale again does not tell it; this is its documented way.
    static void catalogsChanged() { ++_nl_msg_cat_cntr; }

    bool active_ = false;
    std::optional<std::string> savedLanguage_;
    std::string savedMessages_;
};

ToolkitLanguage& toolkitLanguage() {
    static ToolkitLanguage language;
    return language;
}

// The album of the picture picker: a file chooser for the picture files the app can read.
GtkWidget* gChooser = nullptr;

// What the person answered in the chooser, handed to the picker once the picture is read and
// the window has been painted again where the chooser stood. Reading a big photo takes a good
// part of a second: it is read on a thread, so the loop goes on drawing meanwhile; and the
// app's own work with the picture, which holds the loop, begins only once the display has the
// window's paint (until then it shows the window's last picture there, never black).
struct ChooserAnswer {
    std::weak_ptr<ui::UIImagePickerController> picker;
    std::string path;  // empty: cancelled
    bool read = false;
    bool repainted = false;
    graphics::ImagePtr image;
    std::string error;

    static void handOver(const std::shared_ptr<ChooserAnswer>& answer) {
        if (!answer->read || !answer->repainted) return;
        auto picker = answer->picker.lock();
        if (!picker) return;
        if (answer->path.empty()) {
            picker->cancel();
            return;
        }
        if (!answer->image)
            log("DesktopWindow: the chosen picture cannot be read: " + answer->error);
        gchar* uri = g_filename_to_uri(answer->path.c_str(), nullptr, nullptr);
        std::string url = uri ? uri : "";
        g_free(uri);
        // A file that is no readable picture goes to the screen too, which tells the person.
        picker->pickFile(answer->image, url);
    }
};

// Takes the chooser off the screen, with no answer to its picker.
void closeChooser() {
    if (!gChooser) return;
    GtkWidget* dialog = gChooser;
    gChooser = nullptr;
    gtk_widget_destroy(dialog);
    toolkitLanguage().restore();
}

// The window manager asked to close the app's window: the application terminates, as on
// SIGTERM, and a chooser that is up goes at once, unanswered.
void closeRequested() {
    closeChooser();
    UIApplication::sharedApplication().terminate();
}

// Every event of the display passes here before GTK handles it. GTK drops a close request
// to a window while another holds a modal grab (the chooser does): that one is taken here.
void onEvent(GdkEvent* event, gpointer data) {
    auto* window = static_cast<GtkWidget*>(data);
    if (event->type == GDK_DELETE && gChooser &&
        event->any.window == gtk_widget_get_window(window)) {
        closeRequested();
        return;
    }
    gtk_main_do_event(event);
}

// The chooser's signal data: the picker it answers and the window it stands over.
struct ChooserRequest {
    std::weak_ptr<ui::UIImagePickerController> picker;
    DesktopWindow::Impl* window = nullptr;
};

// A test's answer to the chooser: the file to select (object data of the dialog, kept while the
// chooser stands), whether Open is about to be pressed for it, and how often its selection is
// checked.
constexpr char kChooserAnswerKey[] = "pelmar-answer";
constexpr char kChooserPressingKey[] = "pelmar-pressing";
constexpr guint kChooserReselectMs = 200;

// Run when the answer is about to press Open, before it looks at the selection (for tests).
std::function<void()> gBeforeChooserOpen;

bool answerIsSelected(GtkFileChooser* chooser) {
    auto* wanted =
        static_cast<const char*>(g_object_get_data(G_OBJECT(chooser), kChooserAnswerKey));
    gchar* selected = gtk_file_chooser_get_filename(chooser);
    const bool there = wanted && selected && std::strcmp(wanted, selected) == 0;
    g_free(selected);
    return there;
}

// Presses Open once the answer's file is the chooser's selection.
void openWhenSelected(GtkFileChooser* chooser, gpointer) {
    if (!answerIsSelected(chooser) || g_object_get_data(G_OBJECT(chooser), kChooserPressingKey))
        return;
    g_object_set_data(G_OBJECT(chooser), kChooserPressingKey, GINT_TO_POINTER(1));
    // Not from inside the chooser's own signal: the answer destroys it.
    g_idle_add(
        +[](gpointer data) -> gboolean {
            GtkWidget* dialog = static_cast<GtkWidget*>(data);
            g_object_set_data(G_OBJECT(dialog), kChooserPressingKey, nullptr);
            if (gChooser == dialog && gBeforeChooserOpen) {
                // A copy: it may end itself.
                auto before = gBeforeChooserOpen;
                before();
            }
            // The chooser may have dropped the file's row from its selection meanwhile, or
            // selected another (its first row, a folder among them), as a folder it was loading
            // ended. Open pressed then opens nothing, or that folder, and the chooser stays:
            // it is pressed on the answer's file only, and otherwise once the file is selected
            // again.
            if (gChooser == dialog && answerIsSelected(GTK_FILE_CHOOSER(dialog)))
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
            g_object_unref(dialog);
            return G_SOURCE_REMOVE;
        },
        g_object_ref(chooser));
}

// Until the chooser goes, selects the answer's file again whenever another is selected (or
// none), and presses Open again when the chooser stays with the file selected.
gboolean selectTheAnswerAgain(gpointer data) {
    GtkWidget* dialog = static_cast<GtkWidget*>(data);
    auto* answer = static_cast<const char*>(g_object_get_data(G_OBJECT(dialog), kChooserAnswerKey));
    if (gChooser != dialog || !answer) {
        g_object_unref(dialog);
        return G_SOURCE_REMOVE;
    }
    if (answerIsSelected(GTK_FILE_CHOOSER(dialog)))
        openWhenSelected(GTK_FILE_CHOOSER(dialog), nullptr);
    else
        gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(dialog), answer);
    return G_SOURCE_CONTINUE;
}

void onPictureChosen(GtkDialog* dialog, gint response, gpointer data) {
    if (gChooser != GTK_WIDGET(dialog)) return;
    const auto* request = static_cast<const ChooserRequest*>(data);
    DesktopWindow::Impl* window = request->window;
    auto answer = std::make_shared<ChooserAnswer>();
    answer->picker = request->picker;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            answer->path = name;
            g_free(name);
        }
    }
    // The app's window is brought back to the front with the input focus: without a window
    // manager to hand it back, the pointer and keys would stay lost with the closed chooser.
    GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
    window->lastPictureUnderneath();
    closeChooser();
    if (parent) gtk_window_present(parent);
    screenMayHaveChanged();
    if (answer->path.empty()) {
        answer->read = true;
    } else {
        dispatch::globalQueue()->async([answer] {
            std::string error;
            auto image = graphics::ImageIO::decodeFile(answer->path, 1, &error);
            dispatch::mainQueue()->async([answer, image, error] {
                answer->image = image;
                answer->error = error;
                answer->read = true;
                ChooserAnswer::handOver(answer);
            });
        });
    }
    window->whenRepainted([answer] {
        answer->repainted = true;
        ChooserAnswer::handOver(answer);
    });
}

// The general pasteboard's text is the desktop's clipboard while the window is open.
ui::UIPasteboard::TextStore desktopClipboard() {
    ui::UIPasteboard::TextStore store;
    store.read = []() -> std::optional<std::string> {
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        // Answered at once when the text is ours; another program's is asked for over the
        // display (GTK waits for it in a loop of its own, bounded by its time-out).
        gchar* text = gtk_clipboard_wait_for_text(clipboard);
        if (!text) return std::nullopt;
        std::string copy = text;
        g_free(text);
        return copy;
    };
    store.write = [](const std::optional<std::string>& text) {
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        if (!text) {
            // Only what this program put there is taken away (GTK lets go of its own only).
            gtk_clipboard_clear(clipboard);
            return;
        }
        gtk_clipboard_set_text(clipboard, text->data(), static_cast<gint>(text->size()));
        // A clipboard manager, where the desktop runs one, keeps it after the program ends.
        gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    };
    return store;
}

// Whether this session has a message bus: an address given, or the per-user bus socket in the
// runtime folder, where the bus library looks when none is given.
bool hasSessionBus() {
    const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat bus {};
    const std::string socket = std::string(runtime) + "/bus";
    return ::stat(socket.c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode);
}

// GTK keeps desktop settings (the file chooser's among them) through GIO's settings backend,
// by default dconf, which can save a change only through the session bus. Without one, every
// change the file chooser makes ends in a warning on the terminal. There the settings live in
// memory for the run instead. A backend the user chose, or a machine with a bus, is left as
// it is. It must be chosen before anything reads a setting.
void keepDesktopSettingsInMemoryWithoutABus() {
    const char* chosen = g_getenv("GSETTINGS_BACKEND");
    if ((chosen && *chosen) || hasSessionBus()) return;
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
}

// While something moves the window renders the whole screen every frame, into a few
// megabytes of fresh pixels each time. Left to its defaults the allocator hands pictures that
// big back to the system when they are freed and takes them again for the next frame, paying
// a page fault for every page of every frame (tens of milliseconds on a busy machine); kept
// in the process's heap they are used again at once.
void keepPictureMemory() {
    constexpr int kKept = 64 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kKept);
    mallopt(M_TRIM_THRESHOLD, kKept);
}

// The least width and height a window's content asks for.
int leastWidth(GtkWidget* widget) {
    int least = 0, natural = 0;
    gtk_widget_get_preferred_width(widget, &least, &natural);
    return least;
}
int leastHeight(GtkWidget* widget) {
    int least = 0, natural = 0;
    gtk_widget_get_preferred_height(widget, &least, &natural);
    return least;
}

void forEachWidgetIn(GtkWidget* widget, const std::function<void(GtkWidget*)>& visit) {
    visit(widget);
    if (!GTK_IS_CONTAINER(widget)) return;
    auto step = +[](GtkWidget* child, gpointer data) {
        forEachWidgetIn(child, *static_cast<const std::function<void(GtkWidget*)>*>(data));
    };
    gtk_container_forall(GTK_CONTAINER(widget), step,
                         const_cast<std::function<void(GtkWidget*)>*>(&visit));
}

// Whether a widget is part of a file chooser's path bar (the row of the shown folder and the
// folders above it).
bool inPathBar(GtkWidget* widget) {
    for (GtkWidget* w = gtk_widget_get_parent(widget); w; w = gtk_widget_get_parent(w))
        if (std::strcmp(G_OBJECT_TYPE_NAME(w), "GtkPathBar") == 0) return true;
    return false;
}

// A file chooser asks for more width than a phone's screen has on a small desktop (some 550
// pixels, more once a folder's files or the machine's places are listed): its search field
// asks for 45 characters, each of its lists for the width of its widest row, and its pages for
// the width of the widest of them. Where the chooser does not fit into `width`, the search
// field asks for fewer characters, the lists scroll sideways, and the pages take the width of
// the one shown (some 280 pixels in all, the places still beside the files).
// Its location field (Ctrl+L, or a typed "/" or "~") asks for as much as the search field.
void narrowChooser(GtkWidget* dialog, int width) {
    if (leastWidth(dialog) <= width) return;
    forEachWidgetIn(dialog, [](GtkWidget* w) {
        // A folder's name in the path bar takes the width of the whole name, however long.
        if (GTK_IS_LABEL(w) && gtk_label_get_ellipsize(GTK_LABEL(w)) == PANGO_ELLIPSIZE_NONE &&
            inPathBar(w))
            gtk_label_set_ellipsize(GTK_LABEL(w), PANGO_ELLIPSIZE_MIDDLE);
        if (GTK_IS_ENTRY(w) && gtk_entry_get_width_chars(GTK_ENTRY(w)) > 12)
            gtk_entry_set_width_chars(GTK_ENTRY(w), 12);
        if (GTK_IS_STACK(w)) gtk_stack_set_hhomogeneous(GTK_STACK(w), FALSE);
        if (GTK_IS_SCROLLED_WINDOW(w)) {
            GtkPolicyType across = GTK_POLICY_NEVER, down = GTK_POLICY_NEVER;
            gtk_scrolled_window_get_policy(GTK_SCROLLED_WINDOW(w), &across, &down);
            if (across == GTK_POLICY_NEVER)
                gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(w), GTK_POLICY_AUTOMATIC, down);
        }
    });
}

// Where a dialog over the app's window goes: no wider than the app's window and a little
// shorter (a file chooser's own default size is wider than the phone's screen), within the work
// area, and centred on the app's window, so the app stays in view around it. A dialog that
// cannot be made as narrow as the app's window is centred on it all the same, at its least
// width.
GdkRectangle roomAround(GtkWindow* app) {
    GdkRectangle room{0, 0, 1280, 800};
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(app));
    GdkMonitor* monitor = nullptr;
    if (GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(app)))
        monitor = gdk_display_get_monitor_at_window(display, w);
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (monitor) gdk_monitor_get_workarea(monitor, &room);
    return room;
}
int widthOver(GtkWindow* app, const GdkRectangle& room) {
    int appWidth = 0, appHeight = 0;
    gtk_window_get_size(app, &appWidth, &appHeight);
    return std::max(240, std::min({720, room.width - 80, appWidth}));
}
GdkRectangle placeOver(GtkWindow* dialog, GtkWindow* app) {
    const GdkRectangle room = roomAround(app);
    int appX = 0, appY = 0, appWidth = 0, appHeight = 0;
    gtk_window_get_position(app, &appX, &appY);
    gtk_window_get_size(app, &appWidth, &appHeight);
    const int wanted = widthOver(app, room);
    narrowChooser(GTK_WIDGET(dialog), wanted);
    const int width = std::max(wanted, leastWidth(GTK_WIDGET(dialog)));
    const int height = std::max({240, std::min({560, room.height - 80, appHeight * 3 / 4}),
                                 leastHeight(GTK_WIDGET(dialog))});
    const int x = std::clamp(appX + (appWidth - width) / 2, room.x,
                             std::max(room.x, room.x + room.width - width));
    const int y = std::clamp(appY + (appHeight - height) / 2, room.y,
                             std::max(room.y, room.y + room.height - height));
    return GdkRectangle{x, y, width, height};
}

// Where a dialog was last put over the app's window (object data of the dialog), for tests.
constexpr char kPlacedKey[] = "pelmar-placed";

void notePlace(GtkWindow* dialog, const GdkRectangle& place) {
    g_object_set_data_full(G_OBJECT(dialog), kPlacedKey, new GdkRectangle(place),
                           +[](gpointer p) { delete static_cast<GdkRectangle*>(p); });
}

// The file chooser sizes itself when it is mapped, so its size and place are settled then; and
// again whenever it takes another size later (a page or list it shows asking for more room).
void placeOverTheApp(GtkWindow* dialog, GtkWindow* app) {
    auto settle = +[](GtkWidget* widget, gpointer data) {
        const GdkRectangle place = placeOver(GTK_WINDOW(widget), GTK_WINDOW(data));
        notePlace(GTK_WINDOW(widget), place);
        gtk_window_resize(GTK_WINDOW(widget), place.width, place.height);
        gtk_window_move(GTK_WINDOW(widget), place.x, place.y);
    };
    auto resized = +[](GtkWidget* widget, GdkEventConfigure*, gpointer data) -> gboolean {
        GtkWindow* dialog = GTK_WINDOW(widget);
        const GdkRectangle place = placeOver(dialog, GTK_WINDOW(data));
        notePlace(dialog, place);
        // In the terms the placing uses (the frame's corner where there is one): nothing is
        // asked again of a dialog that stands where it should.
        int x = 0, y = 0, width = 0, height = 0;
        gtk_window_get_position(dialog, &x, &y);
        gtk_window_get_size(dialog, &width, &height);
        if (width != place.width || height != place.height)
            gtk_window_resize(dialog, place.width, place.height);
        if (x != place.x || y != place.y) gtk_window_move(dialog, place.x, place.y);
        return FALSE;
    };
    // What the chooser shows later (its location field) is narrowed before the dialog works
    // out its size again, so that it never grows past the app's window, not even for a moment.
    auto narrowFirst = +[](GtkContainer* container, gpointer data) {
        GtkWindow* app = GTK_WINDOW(data);
        narrowChooser(GTK_WIDGET(container), widthOver(app, roomAround(app)));
    };
    g_signal_connect(dialog, "check-resize", G_CALLBACK(narrowFirst), app);
    g_signal_connect_after(dialog, "map", G_CALLBACK(settle), app);
    g_signal_connect_after(dialog, "configure-event", G_CALLBACK(resized), app);
}

// Whether a window is a dialog standing over the chooser: its own, or one over that. Its
// pop-ups (the location field's completions, the filter's list) are windows of another type,
// placed by the field they belong to, and left alone.
bool overTheChooser(GtkWindow* window) {
    if (!gChooser || gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL) return false;
    for (GtkWindow* under = gtk_window_get_transient_for(window); under;
         under = gtk_window_get_transient_for(under))
        if (GTK_WIDGET(under) == gChooser) return true;
    return false;
}

// The chooser's own dialogs (an error it shows, such as a folder it cannot list, or what else
// it asks) open over it at the size their texts ask for: some 540 pixels for an error naming a
// path, wider than the app's window on a small screen. Their texts wrap to the room there is
// (a long path between any two letters, where no space comes), and what else asks for width
// is narrowed as in the chooser.
void narrowChoosersDialog(GtkWidget* dialog, int width) {
    forEachWidgetIn(dialog, [](GtkWidget* w) {
        if (!GTK_IS_LABEL(w) || !gtk_label_get_line_wrap(GTK_LABEL(w)) ||
            gtk_label_get_line_wrap_mode(GTK_LABEL(w)) == PANGO_WRAP_WORD_CHAR)
            return;
        GtkLabel* label = GTK_LABEL(w);
        gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
        // The label keeps the text laid out as before (its least width that of its longest
        // word) until its wrapping is set again.
        gtk_label_set_line_wrap(label, FALSE);
        gtk_label_set_line_wrap(label, TRUE);
    });
    narrowChooser(dialog, width);
    // A dialog of a fixed size (a message) always takes its natural width, whatever it is asked
    // for: one wider than the room there is becomes resizable, and so takes the width it is given.
    int least = 0, natural = 0;
    gtk_widget_get_preferred_width(dialog, &least, &natural);
    if (natural > width && GTK_IS_WINDOW(dialog) && !gtk_window_get_resizable(GTK_WINDOW(dialog)))
        gtk_window_set_resizable(GTK_WINDOW(dialog), TRUE);
}

// Such a dialog stands over the app's window as the chooser does: at its natural size where
// that fits, no wider than the window, and centred on it within the work area.
GdkRectangle placeDialogOver(GtkWindow* dialog, GtkWindow* app) {
    const GdkRectangle room = roomAround(app);
    const int widest = widthOver(app, room);
    narrowChoosersDialog(GTK_WIDGET(dialog), widest);
    int least = 0, natural = 0;
    gtk_widget_get_preferred_width(GTK_WIDGET(dialog), &least, &natural);
    const int width = std::max(least, std::min(natural, widest));
    int leastHeight = 0, naturalHeight = 0;
    gtk_widget_get_preferred_height_for_width(GTK_WIDGET(dialog), width, &leastHeight,
                                              &naturalHeight);
    const int height = std::max(leastHeight, naturalHeight);
    int appX = 0, appY = 0, appWidth = 0, appHeight = 0;
    gtk_window_get_position(app, &appX, &appY);
    gtk_window_get_size(app, &appWidth, &appHeight);
    const int x = std::clamp(appX + (appWidth - width) / 2, room.x,
                             std::max(room.x, room.x + room.width - width));
    const int y = std::clamp(appY + (appHeight - height) / 2, room.y,
                             std::max(room.y, room.y + room.height - height));
    return GdkRectangle{x, y, width, height};
}

// Puts a dialog over the chooser where it goes; nothing is asked of one that stands there.
void settleChoosersDialog(GtkWindow* dialog) {
    GtkWindow* app = gChooser ? gtk_window_get_transient_for(GTK_WINDOW(gChooser)) : nullptr;
    if (!app || !overTheChooser(dialog)) return;
    const GdkRectangle place = placeDialogOver(dialog, app);
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(dialog, &x, &y);
    gtk_window_get_size(dialog, &width, &height);
    // A window's least height is that of its content at its least width, where wrapped texts
    // take many lines: the width it stands at is its least.
    int leastWidth = -1, leastHeight = -1;
    gtk_widget_get_size_request(GTK_WIDGET(dialog), &leastWidth, &leastHeight);
    if (gtk_window_get_resizable(dialog) && leastWidth != place.width)
        gtk_widget_set_size_request(GTK_WIDGET(dialog), place.width, leastHeight);
    if (width != place.width || height != place.height)
        gtk_window_resize(dialog, place.width, place.height);
    if (x != place.x || y != place.y) gtk_window_move(dialog, place.x, place.y);
}

// The chooser's widget makes and runs its dialogs itself (in a loop of their own), so they are
// met as they are realised, before they first show: placed then, so that they come up where
// they stand, and again whenever they take another size.
void placeTheChoosersDialogs() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    auto realized = +[](GSignalInvocationHint*, guint, const GValue* values, gpointer) -> gboolean {
        GObject* object = static_cast<GObject*>(g_value_get_object(&values[0]));
        if (!GTK_IS_WINDOW(object) || !overTheChooser(GTK_WINDOW(object))) return TRUE;
        // Texts set or shown later are wrapped before the dialog works out its size again.
        auto narrowFirst = +[](GtkContainer* container, gpointer) {
            GtkWindow* dialog = GTK_WINDOW(container);
            GtkWindow* app =
                gChooser ? gtk_window_get_transient_for(GTK_WINDOW(gChooser)) : nullptr;
            if (app && overTheChooser(dialog))
                narrowChoosersDialog(GTK_WIDGET(dialog), widthOver(app, roomAround(app)));
        };
        auto resized = +[](GtkWidget* widget, GdkEventConfigure*, gpointer) -> gboolean {
            settleChoosersDialog(GTK_WINDOW(widget));
            return FALSE;
        };
        g_signal_connect(object, "check-resize", G_CALLBACK(narrowFirst), nullptr);
        g_signal_connect_after(object, "configure-event", G_CALLBACK(resized), nullptr);
        settleChoosersDialog(GTK_WINDOW(object));
        return TRUE;
    };
    g_signal_add_emission_hook(g_signal_lookup("realize", GTK_TYPE_WIDGET), 0, realized, nullptr,
                               nullptr);
}

// The chooser's own last picture is its background on the display, as the app window's is
// (lastPictureUnderneath): the chooser is a window of the toolkit's, which has none, so where
// another window laid over it goes, the display would leave that window's pixels there until
// the chooser has painted again (as long as the main loop is busy). After each of its paints
// the display copies what the chooser shows into a picture of its own, which is then set as
// the background. A part of the chooser another window covers is left out of that copy (the
// display copies only what the chooser shows), so the picture keeps what the chooser last
// showed there, never the other window. The display may copy a background picture when it is
// set rather than keep it, so it is set again after each copy.
class ChooserBackground {
  public:
    static void follow(GtkWidget* dialog) {
        g_signal_connect_after(dialog, "realize", G_CALLBACK(realized), nullptr);
        g_signal_connect(dialog, "unrealize", G_CALLBACK(unrealized), nullptr);
        if (gtk_widget_get_realized(dialog)) realized(dialog, nullptr);
    }

  private:
    static constexpr char kKey[] = "pelmar-background";
    GtkWidget* dialog_ = nullptr;
    GdkFrameClock* clock_ = nullptr;
    gulong painted_ = 0;
    Display* display_ = nullptr;
    Pixmap picture_ = 0;
    GC copier_ = nullptr;
    int width_ = 0, height_ = 0;

    static void realized(GtkWidget* dialog, gpointer) {
        GdkWindow* w = gtk_widget_get_window(dialog);
        GdkFrameClock* clock = gtk_widget_get_frame_clock(dialog);
        if (!w || !GDK_IS_X11_WINDOW(w) || !clock) return;
        auto* self = new ChooserBackground;
        self->dialog_ = dialog;
        self->display_ = GDK_WINDOW_XDISPLAY(w);
        self->clock_ = GDK_FRAME_CLOCK(g_object_ref(clock));
        self->painted_ = g_signal_connect(clock, "after-paint", G_CALLBACK(painted), self);
        g_object_set_data_full(G_OBJECT(dialog), kKey, self,
                               +[](gpointer data) { delete static_cast<ChooserBackground*>(data); });
    }
    static void unrealized(GtkWidget* dialog, gpointer) {
        g_object_set_data(G_OBJECT(dialog), kKey, nullptr);
    }
    static void painted(GdkFrameClock*, gpointer data) {
        static_cast<ChooserBackground*>(data)->copy();
    }

    void copy() {
        GdkWindow* w = gtk_widget_get_window(dialog_);
        if (!w || !gtk_widget_get_mapped(dialog_)) return;
        const int scale = gdk_window_get_scale_factor(w);
        const int width = gdk_window_get_width(w) * scale;
        const int height = gdk_window_get_height(w) * scale;
        if (width <= 0 || height <= 0) return;
        const Window id = GDK_WINDOW_XID(w);
        if (!picture_ || width != width_ || height != height_) {
            const Pixmap fresh = XCreatePixmap(
                display_, id, static_cast<unsigned>(width), static_cast<unsigned>(height),
                static_cast<unsigned>(gdk_visual_get_depth(gdk_window_get_visual(w))));
            if (!copier_) {
                XGCValues values{};
                values.graphics_exposures = False;
                copier_ = XCreateGC(display_, fresh, GCGraphicsExposures, &values);
            }
            // A part the chooser does not show now keeps what the last picture had there.
            if (picture_) {
                XCopyArea(display_, picture_, fresh, copier_, 0, 0,
                          static_cast<unsigned>(std::min(width, width_)),
                          static_cast<unsigned>(std::min(height, height_)), 0, 0);
                XFreePixmap(display_, picture_);
            }
            picture_ = fresh;
            width_ = width;
            height_ = height;
        }
        XCopyArea(display_, id, picture_, copier_, 0, 0, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), 0, 0);
        XSetWindowBackgroundPixmap(display_, id, picture_);
    }

    ChooserBackground() = default;
    ~ChooserBackground() {
        if (clock_) {
            g_signal_handler_disconnect(clock_, painted_);
            g_object_unref(clock_);
        }
        if (picture_) XFreePixmap(display_, picture_);
        if (copier_) XFreeGC(display_, copier_);
    }
};

void choosePicture(DesktopWindow::Impl* window,
                   const std::shared_ptr<ui::UIImagePickerController>& picker) {
    GtkWidget* parent = window->window;
    if (gChooser) {
        // One chooser at a time: a second picker is cancelled at once.
        picker->cancel();
        return;
    }
    toolkitLanguage().speakTheDevicesLanguage();
    const std::string title = Device::localized("Choose a picture", "选取照片");
    const std::string cancel = Device::localized("_Cancel", "取消(_C)");
    const std::string openLabel = Device::localized("_Open", "打开(_O)");
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        title.c_str(), GTK_WINDOW(parent), GTK_FILE_CHOOSER_ACTION_OPEN, cancel.c_str(),
        GTK_RESPONSE_CANCEL, openLabel.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter,
                             Device::localized("Pictures (JPEG, PNG)", "图片（JPEG、PNG）").c_str());
    for (const char* type : {"image/jpeg", "image/png"})
        gtk_file_filter_add_mime_type(filter, type);
    for (const char* pattern : {"*.jpg", "*.jpeg", "*.png", "*.JPG", "*.JPEG", "*.PNG"})
        gtk_file_filter_add_pattern(filter, pattern);
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
    // It opens at the photo album, where the app saves pictures (made on a machine that has no
    // pictures folder yet), or else at the home folder: never on an empty list of recent files.
    std::filesystem::path start = PhotoAlbum::preparedFolder();
    std::error_code ec;
    if (start.empty()) {
        const gchar* home = g_get_home_dir();
        if (home && std::filesystem::is_directory(home, ec)) start = home;
    }
    if (!start.empty())
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), start.c_str());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    placeOverTheApp(GTK_WINDOW(dialog), GTK_WINDOW(parent));
    placeTheChoosersDialogs();
    ChooserBackground::follow(dialog);
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(onPictureChosen), new ChooserRequest{picker, window},
        +[](gpointer data, GClosure*) { delete static_cast<ChooserRequest*>(data); },
        GConnectFlags(0));
    gChooser = dialog;
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

void screenMayHaveChanged() {
    if (gWindow) gWindow->impl_->dirty = true;
}

DesktopWindow::DesktopWindow() : impl_(std::make_unique<Impl>()) {}

DesktopWindow::~DesktopWindow() {
    ui::UIWebView::setEngineFactory(nullptr);
    ui::UIWebView::setCookieClearer(nullptr);
    ui::UIWebView::setResponseCacheClearer(nullptr);
    ui::UIImagePickerController::setChooser(nullptr);
    // What the desktop's clipboard holds stays there; the pasteboard keeps its text in memory.
    auto& pasteboard = ui::UIPasteboard::generalPasteboard();
    auto kept = pasteboard.strings();
    pasteboard.setTextStore({});
    pasteboard.setStrings(kept);
    RunLoop::main().setEmbedded(nullptr);
    ui::detail::setCommitDrawing(nullptr);
    releaseWebKit();
    if (impl_->frameTimer) impl_->frameTimer->invalidate();
    impl_->frameTimer.reset();
    if (impl_->clockTimer) impl_->clockTimer->invalidate();
    impl_->clockTimer.reset();
    if (impl_->window) {
        closeChooser();
        gdk_event_handler_set(
            +[](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr, nullptr);
        g_signal_handlers_disconnect_by_data(impl_->area, impl_.get());
        g_signal_handlers_disconnect_by_data(impl_->cover, impl_.get());
        g_signal_handlers_disconnect_by_data(impl_->window, impl_.get());
        gtk_widget_destroy(impl_->window);
    }
    if (impl_->im) {
        g_signal_handlers_disconnect_by_data(impl_->im, impl_.get());
        g_object_unref(impl_->im);
    }
    if (gWindow == this) gWindow = nullptr;
}

DesktopWindow* DesktopWindow::current() { return gWindow; }

DesktopWindow* DesktopWindow::open(std::string* error) {
    if (gWindow) {
        gWindow->impl_->followScreenSize();
        return gWindow;
    }
    keepDesktopSettingsInMemoryWithoutABus();
    keepPictureMemory();
    if (!gtk_init_check(nullptr, nullptr)) {
        if (error) *error = "no display can be opened";
        return nullptr;
    }
    auto* self = new DesktopWindow();
    Impl& d = *self->impl_;
    d.points = ui::UIScreen::mainScreen().bounds().size;
    d.preferredScale = ui::UIScreen::mainScreen().scale();
    if (d.preferredScale <= 0) d.preferredScale = 1;

    d.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(d.window), "Pelmar");
    gtk_window_set_resizable(GTK_WINDOW(d.window), FALSE);
    d.overlay = gtk_overlay_new();
    d.area = gtk_drawing_area_new();
    d.fitToWorkArea();
    gtk_widget_set_can_focus(d.area, TRUE);
    gtk_widget_add_events(d.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                      GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK |
                                      GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK |
                                      GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
    d.webLayer = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(d.overlay), d.area);
    gtk_overlay_add_overlay(GTK_OVERLAY(d.overlay), d.webLayer);
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(d.overlay), d.webLayer, TRUE);
    // Above the pages; its own window takes the pointer only where it shows something (its
    // input shape), its frame in the overlay none at all.
    d.cover = gtk_drawing_area_new();
    gtk_widget_add_events(d.cover, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                       GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK |
                                       GDK_SMOOTH_SCROLL_MASK);
    {
        cairo_region_t* nothing = cairo_region_create();
        gtk_widget_input_shape_combine_region(d.cover, nothing);
        cairo_region_destroy(nothing);
    }
    gtk_overlay_add_overlay(GTK_OVERLAY(d.overlay), d.cover);
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(d.overlay), d.cover, TRUE);
    gtk_container_add(GTK_CONTAINER(d.window), d.overlay);

    d.im = gtk_im_multicontext_new();
    // The screens draw no composition text: the input method shows it in its own window.
    gtk_im_context_set_use_preedit(d.im, FALSE);
    g_signal_connect(d.im, "commit", G_CALLBACK(onCommit), &d);
    g_signal_connect(d.area, "draw", G_CALLBACK(onDraw), &d);
    g_signal_connect(d.area, "button-press-event", G_CALLBACK(onPress), &d);
    g_signal_connect(d.area, "button-release-event", G_CALLBACK(onRelease), &d);
    g_signal_connect(d.area, "motion-notify-event", G_CALLBACK(onMotion), &d);
    g_signal_connect(d.area, "grab-broken-event", G_CALLBACK(onGrabBroken), &d);
    g_signal_connect(d.area, "scroll-event", G_CALLBACK(onScroll), &d);
    g_signal_connect(d.area, "key-press-event", G_CALLBACK(onKey), &d);
    g_signal_connect(d.area, "key-release-event", G_CALLBACK(onKey), &d);
    g_signal_connect(d.area, "focus-in-event", G_CALLBACK(onFocusIn), &d);
    g_signal_connect(d.area, "focus-out-event", G_CALLBACK(onFocusOut), &d);
    g_signal_connect(d.area, "realize", G_CALLBACK(onRealize), &d);
    // A press on the cover is the screen's, as on the drawing area under it (same pixels).
    g_signal_connect(d.cover, "draw", G_CALLBACK(onCoverDraw), &d);
    g_signal_connect(d.cover, "button-press-event", G_CALLBACK(onPress), &d);
    g_signal_connect(d.cover, "button-release-event", G_CALLBACK(onRelease), &d);
    g_signal_connect(d.cover, "motion-notify-event", G_CALLBACK(onMotion), &d);
    g_signal_connect(d.cover, "grab-broken-event", G_CALLBACK(onGrabBroken), &d);
    g_signal_connect(d.cover, "scroll-event", G_CALLBACK(onScroll), &d);
    g_signal_connect(d.window, "delete-event", G_CALLBACK(onDelete), &d);
    gdk_event_handler_set(onEvent, d.window, nullptr);
    g_signal_connect(d.window, "configure-event", G_CALLBACK(onConfigure), &d);

    Impl* impl = &d;
    ui::UIWebView::setEngineFactory([impl](ui::UIWebView& view) {
        return makeWebKitEngine(view, impl->webLayer, impl->scale);
    });
    ui::UIWebView::setCookieClearer(clearWebKitCookies);
    ui::UIWebView::setResponseCacheClearer(clearWebKitResponseCache);

    ui::UIPasteboard::generalPasteboard().setTextStore(desktopClipboard());

    ui::UIImagePickerController::setChooser(
        [impl](const std::shared_ptr<ui::UIImagePickerController>& picker) {
            choosePicture(impl, picker);
        });

    d.pump = std::make_unique<GLibPump>(
        [&d](bool activity, double plannedWait) { return d.beforeWait(activity, plannedWait); });
    RunLoop::main().setEmbedded(d.pump.get());
    // Motion a turn asks for starts once the turn's picture is made: a new screen's first
    // drawing, which can be long, is not taken out of its fade.
    ui::detail::setCommitDrawing([impl] {
        impl->refresh();
        RunLoop::main().forgetActivity();
    });
    gWindow = self;
    startFrameTraceIfAsked(*self);

    // Shown with its first picture, when the loop next draws (refresh): the program launches
    // the app meanwhile, so that picture is the app's first screen.
    d.dirty = true;
    return self;
}

bool DesktopWindow::isChoosingPicture() const {
    return gChooser && gtk_widget_get_mapped(gChooser);
}

std::string DesktopWindow::pictureChooserFolder() const {
    if (!gChooser) return {};
    gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(gChooser));
    std::string path = folder ? folder : "";
    g_free(folder);
    return path;
}

bool DesktopWindow::selectInPictureChooser(const std::string& path) {
    if (!gChooser) return false;
    if (path.empty()) {
        gtk_file_chooser_unselect_all(GTK_FILE_CHOOSER(gChooser));
        return true;
    }
    return gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(gChooser), path.c_str());
}

void DesktopWindow::setBeforePictureChooserOpens(std::function<void()> step) {
    gBeforeChooserOpen = std::move(step);
}

bool DesktopWindow::answerPictureChooser(const std::string& path) {
    if (!gChooser) return false;
    GtkWidget* dialog = gChooser;
    if (path.empty()) {
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        return true;
    }
    // The chooser loads the folder before the file is selected: Open is pressed once it is.
    const bool answeredBefore = g_object_get_data(G_OBJECT(dialog), kChooserAnswerKey) != nullptr;
    g_object_set_data_full(G_OBJECT(dialog), kChooserAnswerKey, g_strdup(path.c_str()), g_free);
    if (!answeredBefore)
        g_signal_connect(dialog, "selection-changed", G_CALLBACK(openWhenSelected), nullptr);
    if (!gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(dialog), path.c_str())) return false;
    openWhenSelected(GTK_FILE_CHOOSER(dialog), nullptr);
    // The chooser loads its folders in steps of its own (the folder it opened at, then the
    // file's): a file selected while they settle can be dropped, and the folder's first row or
    // nothing selected in its place once loaded. Until the chooser goes the file is selected
    // again whenever it is not, as a person would click it again, and Open pressed again.
    if (!answeredBefore)
        g_timeout_add(kChooserReselectMs, selectTheAnswerAgain, g_object_ref(dialog));
    return true;
}

DesktopWindow::ChooserPlace DesktopWindow::pictureChooserPlace() const {
    if (!gChooser || !gtk_widget_get_mapped(gChooser)) return {};
    GdkWindow* w = gtk_widget_get_window(gChooser);
    const auto* placed =
        static_cast<const GdkRectangle*>(g_object_get_data(G_OBJECT(gChooser), kPlacedKey));
    if (!w || !GDK_IS_X11_WINDOW(w) || !placed) return {};
    return ChooserPlace{GDK_WINDOW_XID(w), placed->x, placed->y, placed->width, placed->height};
}

namespace {

// The texts a window shows (its labels, and what its text fields hold), where they stand on
// the display's screen.
std::vector<DesktopWindow::ShownText> textsShownIn(GtkWidget* top) {
    std::vector<DesktopWindow::ShownText> texts;
    int originX = 0, originY = 0;
    if (GdkWindow* w = gtk_widget_get_window(top)) gdk_window_get_origin(w, &originX, &originY);
    forEachWidgetIn(top, [&](GtkWidget* widget) {
        if (widget == top || !gtk_widget_is_drawable(widget)) return;
        if (!GTK_IS_LABEL(widget) && !GTK_IS_ENTRY(widget)) return;
        const char* text = GTK_IS_LABEL(widget) ? gtk_label_get_text(GTK_LABEL(widget))
                                                : gtk_entry_get_text(GTK_ENTRY(widget));
        int x = 0, y = 0;
        if (!text || !*text || !gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y))
            return;
        GtkAllocation a;
        gtk_widget_get_allocation(widget, &a);
        PangoLayout* layout = GTK_IS_LABEL(widget) ? gtk_label_get_layout(GTK_LABEL(widget))
                                                   : gtk_entry_get_layout(GTK_ENTRY(widget));
        PangoRectangle logical{};
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        texts.push_back(DesktopWindow::ShownText{text, originX + x, originY + y, a.width, a.height,
                                                 pango_layout_get_line_count(layout),
                                                 logical.width});
    });
    return texts;
}

}  // namespace

std::vector<DesktopWindow::ShownText> DesktopWindow::pictureChooserTexts() const {
    if (!gChooser || !gtk_widget_get_mapped(gChooser)) return {};
    return textsShownIn(gChooser);
}

std::vector<DesktopWindow::ChooserDialog> DesktopWindow::pictureChooserDialogs() const {
    std::vector<ChooserDialog> dialogs;
    if (!gChooser) return dialogs;
    GList* windows = gtk_window_list_toplevels();
    for (GList* l = windows; l; l = l->next) {
        GtkWidget* w = GTK_WIDGET(l->data);
        if (!gtk_widget_get_mapped(w) || !overTheChooser(GTK_WINDOW(w))) continue;
        GdkWindow* shown = gtk_widget_get_window(w);
        if (!shown || !GDK_IS_X11_WINDOW(shown)) continue;
        dialogs.push_back(ChooserDialog{GDK_WINDOW_XID(shown), textsShownIn(w)});
    }
    g_list_free(windows);
    return dialogs;
}

int DesktopWindow::pixelWidth() const { return impl_->width; }
int DesktopWindow::pixelHeight() const { return impl_->height; }
double DesktopWindow::scale() const { return impl_->scale; }
bool DesktopWindow::refresh() { return impl_->refresh(); }
std::uint64_t DesktopWindow::frameCount() const { return impl_->frames; }
std::uint64_t DesktopWindow::paintCount() const { return impl_->paints; }
void DesktopWindow::setFrameObserver(FrameObserver observer) {
    impl_->frameObserver = std::move(observer);
}

unsigned long DesktopWindow::nativeWindowId() const {
    // The top-level window's: asking for the drawing area's own would make it a native window
    // of its own, stacked over the web views. The drawing area fills the top level from (0, 0).
    GdkWindow* w = gtk_widget_get_window(impl_->window);
    if (!w || !GDK_IS_X11_WINDOW(w)) return 0;
    return GDK_WINDOW_XID(w);
}

bool DesktopWindow::isShowing() const {
    return gtk_widget_get_mapped(impl_->area) && impl_->paints > 0;
}

graphics::ImagePtr DesktopWindow::capture() const {
    GdkWindow* w = gtk_widget_get_window(impl_->window);
    if (!w) return nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(w, 0, 0, impl_->width, impl_->height);
    if (!pixbuf) return nullptr;
    int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* data = gdk_pixbuf_read_pixels(pixbuf);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const guchar* px = data + y * stride + x * channels;
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            out[0] = px[0];
            out[1] = px[1];
            out[2] = px[2];
            out[3] = channels == 4 ? px[3] : 255;
        }
    }
    g_object_unref(pixbuf);
    return graphics::Image::fromRGBA(width, height, rgba.data(), impl_->scale);
}

}  // namespace platform::window

// The entry point the program finds by name when it loads this library (WindowLoader).
extern "C" __attribute__((visibility("default"))) int pelmarOpenDesktopWindow(
    char* error, unsigned long errorSize) {
    std::string reason;
    if (platform::window::DesktopWindow::open(&reason)) return 1;
    if (error && errorSize) {
        std::size_t n = std::min<std::size_t>(reason.size(), errorSize - 1);
        std::memcpy(error, reason.data(), n);
        error[n] = '\0';
    }
    return 0;
}
