/*
 * Shows a launch picture that fades in, requests the user profiles, and tells the delegate when
 * the splash is over. There are two ways to that end: a finished profile request, or, on the
 * simulator, a one-shot timer started when the view appears. Profiles from a good reply go into
 * the list held by the application's shared user data manager, so they outlast this screen. The
 * connector callbacks do their own part first and then hand the event to the base class.
 */
#include "Application/Project/Controller/Account/SplashViewController.h"

#include "Application/Project/Controller/Account/SplashViewControllerDelegate.h"
#include "Application/Project/Controller/Communication/UserDataManager.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationController.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace platform::ui;
using platform::Value;

namespace application {

SplashViewController::SplashViewController() : TpvRootViewController(nullptr) {}

SplashViewController::~SplashViewController() {
    if (pause_) pause_->invalidate();
}

void SplashViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true);
    view()->setBackgroundColor(UIColor::black());
    const char* picture = CommonUtils::screenHeightIs4Inch() ? "Default-568h.png" : "Default.png";
    image_ = std::make_shared<UIImageView>(imageNamed(picture));
    image_->setBackgroundColor(UIColor::black());
    const Size size = view()->frame().size;
    // Before iOS 7 the view starts below the 20-point status bar, so the picture is moved up by 20
    // and made 20 taller to reach behind it. A view 460 high gets a picture from -20 with height
    // 480, whose bottom edge still lies at 460.
    if (CommonMethod::is7System())
        image_->setFrame(Rect(0, 0, size.width, size.height));
    else
        image_->setFrame(Rect(0, -20, size.width, size.height + 20));
    image_->setAlpha(0);
    view()->addSubview(image_);
    // The animation block holds its own reference to the image view and not to the controller, so
    // it stays valid if the controller goes first.
    auto image = image_;
    UIView::animateWithDuration(kFadeInDuration, [image] { image->setAlpha(1); });
    startSplash();
}

void SplashViewController::viewDidAppear(bool animated) {
    TpvRootViewController::viewDidAppear(animated);
    // The original stalled the main thread for these 2 s; a timer keeps the loop serving.
    if (pause_) pause_->invalidate();
    // A weak reference keeps the pending timer from prolonging the controller's life; if the
    // controller is gone, the callback does nothing.
    std::weak_ptr<SplashViewController> weak = sharedAs<SplashViewController>();
    pause_ = platform::Timer::scheduled(kSimulatorPause, false, [weak](platform::Timer&) {
        auto self = weak.lock();
        if (self && tpvlib::TpvCommonUtils::deviceModel() == "iPhone Simulator")
            self->sendEndSplash();
    });
}

void SplashViewController::sendEndSplash() {
    if (auto d = delegate()) d->endSplash(this);
}

// The reply comes back through connectDone under the same content type that is given to the
// connector here. The server base is read from the settings on each call, so a changed setting
// applies from the next load.
void SplashViewController::loadData() {
    Value special = Value::dictionary({{"invokeType", 5}});
    special.set(ProjectAPI::kApiURLKey, platform::Settings::instance().string("appServerBaseURL"));
    special.set(ProjectAPI::kApiPrefixKey, ProjectAPI::kReqContentPattern);
    std::string url = ProjectAPI::getRequestURL("UserService", "UserProfile",
                                                AppManager::instance().common(), &special);
    setupAsyncConnectorForUrl(url, datastore::LOAD_USER_PROFILE_TY)->fetchGets(url);
}

void SplashViewController::connectStarted(const std::string& url, std::int32_t contentType) {
    showAsyncLoadingView(tpvlib::TpvTextPool::localizedStringForKey("loadingTitle").value_or(""),
                         true);
    TpvRootViewController::connectStarted(url, contentType);
}

void SplashViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                       std::int32_t contentType) {
    if (contentType == datastore::LOAD_USER_PROFILE_TY) {
        std::int32_t status = datastore::JSONParser::parserResponseJsonData(
            data, datastore::LOAD_USER_PROFILE_TY, MOC, this, url);
        if (status == 200) {
            std::optional<Value> reply = Value::fromJSON(
                std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
            // A body that does not parse gives a null value here, which fails the array test
            // below, so no profile is added.
            const Value& list = reply ? (*reply)["content"]["userList"] : Value::null();
            auto profiles = AppManager::instance().userDM()
                                ? AppManager::instance().userDM()->userProfiles()
                                : nullptr;
            // Entries are appended in reply order to whatever the list already holds; nothing is
            // cleared or compared.
            if (list.isArray() && profiles) {
                for (std::size_t i = 0; i < list.size(); ++i)
                    profiles->push_back(std::make_shared<UserProfile>(
                        CommonMethod::formatUserProfileWithParam(list[i])));
            }
        }
        // This stands outside the status check, so a refused profile request still ends the
        // splash. It follows the loop so that the delegate finds the new profiles already in the
        // list.
        sendEndSplash();
    }
    TpvRootViewController::connectDone(data, url, contentType);
}

void SplashViewController::connectFailed(const std::optional<platform::URLError>& error,
                                         const std::string& url, std::int32_t contentType) {
    // The general failure text is only a fallback: a message that came with the error is kept. It
    // is set before the base class handles the failure.
    if (connectionMessageIsEmpty(error))
        setConnectionErrorMsg(
            tpvlib::TpvTextPool::localizedStringForKey("actionFaildMsg").value_or(""));
    TpvRootViewController::connectFailed(error, url, contentType);
}

}  // namespace application
