#pragma once
// Internal to the desktop window: the WebKitGTK engine behind UIWebView, and the placing of
// the engines' widgets over their views' frames. GTK types are only forward-declared here.

#include <memory>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace platform::ui {
class UIWebView;
class UIWebViewEngine;
}  // namespace platform::ui

namespace platform::window {

// An engine whose widget lives in `layer` (a GtkFixed over the drawing area, in pixels of
// `scale` per point).
std::unique_ptr<ui::UIWebViewEngine> makeWebKitEngine(ui::UIWebView& view, GtkWidget* layer,
                                                      double scale);

// Deletes every cookie the engines' shared website data holds.
void clearWebKitCookies();
// Drops every response the engines keep for later loads (in memory and on disk).
void clearWebKitResponseCache();

// The web engine started (its first page process) before any screen needs it, and let go.
void prepareWebKit();
void releaseWebKit();
// Whether the engine has been started and its first page process has answered (its first page
// has loaded).
bool webKitStarted();

// Moves every engine's widget over its view's frame on the screen and shows it while the view
// is on screen and its first load has ended, in pixels of `scale` per point (the window's scale
// now, which a page's zoom follows). `covered` (an alert or sheet is up) hides them all, each
// once a picture of its page is in its view's place for the screen to draw under the cover.
void placeWebViews(bool covered, double scale);

// A live page on the window: its view and where its widget stands (pixels of the drawing area).
struct ShownPage {
    ui::UIWebView* view;
    int x, y, width, height;
};
// The pages shown live now (as the last placing left them), from the back.
std::vector<ShownPage> shownPages();

// Something the screens see changed outside the run loop's own callbacks (an engine's report,
// an input event): the window checks its picture when the loop next goes idle.
void screenMayHaveChanged();

}  // namespace platform::window
