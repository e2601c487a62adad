#pragma once
// MeAreaHost: what the me and more screens ask of the home container that shows them, and the
// screens they open. The home container implements MeAreaHost and is the screens' parentVC;
// the screens their rows lead to (personal card, download manager, feedback form) register a
// maker here when they are built, so the me area does not depend on them. A row whose screen
// has no maker opens nothing. Main thread only.

#include <functional>
#include <memory>

namespace platform {
class ManagedObjectContext;
}
namespace platform::ui {
class UIViewController;
}
namespace tpvlib {
class TpvRootViewController;
}

namespace application {

class MeAreaHost {
  public:
    virtual ~MeAreaHost() = default;
    // The information home's tab (the more screen's logout).
    virtual void selectHomepage() = 0;
    // Back to the container's first view, then every pushed screen let go (the me screen's
    // logout).
    virtual void showHomeView() = 0;
    virtual void clearAllViewController() = 0;
};

class MeAreaScreens {
  public:
    using Context = std::shared_ptr<platform::ManagedObjectContext>;
    using Screen = std::shared_ptr<platform::ui::UIViewController>;
    // MyInfoViewController's initWithMOC:parentVC:viewHeight:.
    using PersonalCardMaker = std::function<Screen(
        Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parentVC, int viewHeight)>;
    // DownloadManageViewController's initWithMOC:.
    using DownloadManagerMaker = std::function<Screen(Context moc)>;
    // FeedQuestionViewController's init.
    using FeedbackMaker = std::function<Screen()>;

    static PersonalCardMaker& personalCard();
    static DownloadManagerMaker& downloadManager();
    static FeedbackMaker& feedback();
    static void reset();
    // Fills the makers of the screens built so far (the personal card, the download manager and
    // the feedback form); the launch calls it once.
    static void registerBuiltScreens();
};

}  // namespace application
