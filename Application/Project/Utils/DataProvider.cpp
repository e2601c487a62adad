#include "Application/Project/Utils/DataProvider.h"

#include "Application/Project/BaseAppDelegate.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIApplication.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

using platform::Settings;
using tpvlib::TpvCommonUtils;

namespace application {

const std::shared_ptr<DataProvider>& DataProvider::instance() {
    // Never destroyed: callers may still reach it while the process shuts down.
    static const auto* shared = new std::shared_ptr<DataProvider>(new DataProvider());
    return *shared;
}

void DataProvider::reset() {
    MOC_.reset();
    sessionId_ = userId_ = username_ = hostUrl_ = personId_ = deviceConnectionIdentifier_ =
        std::nullopt;
}

bool DataProvider::signIn() {
    Settings& settings = Settings::instance();
    std::string host = settings.string("testServerBaseURL");
    std::string user = settings.string("testAccountUserName");
    std::string password = settings.string("testAccountPassword");
    if (host.empty() || user.empty() || password.empty()) {
        TPV_LOG("The test sign-in is not configured; nothing is sent");
        return false;
    }
    hostUrl_ = host;
    // The values go in as single query values, so that "&", "=" or "%" in them cannot add or
    // change parameters.
    std::string credentials =
        "username=" + TpvCommonUtils::stringByURLEncodingStringParameter(user) +
        "&password=" + TpvCommonUtils::stringByURLEncodingStringParameter(password);
    std::string url = host + settings.string("testSignInPath") + "&" + credentials +
                      "&locale=en&plat=iPhone&version=1.1.9&device_token=&channel=1";
    tpvlib::TpvAsyncConnectorFacade::create(shared_from_this(), kSignInContentType)->fetchGets(url);
    return true;
}

void DataProvider::connectStarted(const std::string&, std::int32_t) {}

void DataProvider::connectDone(const platform::Bytes&, const std::string&,
                               std::int32_t contentType) {
    if (contentType == kSignInContentType) goHomePage();
}

void DataProvider::connectCancelled(const std::string&, std::int32_t) {}

void DataProvider::connectFailed(const std::optional<platform::URLError>&, const std::string&,
                                 std::int32_t) {
    goHomePage();
}

void DataProvider::goHomePage() {
    auto delegate = std::dynamic_pointer_cast<BaseAppDelegate>(
        platform::ui::UIApplication::sharedApplication().delegate());
    if (delegate) delegate->goHomePage();
}

}  // namespace application
