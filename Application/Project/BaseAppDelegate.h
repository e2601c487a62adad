#pragma once
// BaseAppDelegate: the application delegate, where every piece of the app's work starts.
//
// Hook point: the application object and its lifecycle come with the view layer, which is not
// part of this build yet. Until then the program entry calls didFinishLaunching() itself and
// runs the main run loop; the launch steps that need no screens are done here (folders, session
// state, common request parameters, language). The view layer's delegate interface takes this
// class's place as its base once it is there.

namespace application {

class BaseAppDelegate {
  public:
    virtual ~BaseAppDelegate() = default;

    // The launch steps; false when the app cannot start.
    virtual bool didFinishLaunching();
    // Reads the stored language code (0 when none) and applies it, or the device's language on
    // the first start; the first text must not be looked up before this.
    virtual void applyCurrentLanguage();
    virtual void applicationWillTerminate() {}
};

}  // namespace application
