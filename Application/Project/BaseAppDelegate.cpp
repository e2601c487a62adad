#include "Application/Project/BaseAppDelegate.h"

#include <filesystem>
#include <system_error>

#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"

namespace fs = std::filesystem;
using tpvlib::TpvCommonUtils;

namespace application {

bool BaseAppDelegate::didFinishLaunching() {
    fs::path documents = TpvCommonUtils::documentsDirectory();
    for (const char* folder : {"download", "image"}) {
        std::error_code ec;
        fs::create_directories(documents / folder, ec);
        if (ec) TPV_LOG("Creating Documents/%s failed: %s", folder, ec.message().c_str());
    }
    TpvCommonUtils::parserDeviceSystemInfo();
    AppManager& manager = AppManager::instance();
    manager.prepareData();
    ProjectAPI::getInstance().setCommon(manager.common());
    manager.setDeviceToken(std::string());
    // The framework posts the application's envelope without knowing the session state.
    tpvlib::TpvAsyncConnectorFacade::setCommonInfoEncoder(&CommonUtils::geneJSON);
    applyCurrentLanguage();
    return true;
}

void BaseAppDelegate::applyCurrentLanguage() {
    tpvlib::TpvSystemInfoManager::instance().setCurrentLanguageCode(
        TpvCommonUtils::fetchIntegerValueFromLocal(TpvCommonUtils::kLanguageKey));
    if (TpvCommonUtils::currentLanguage() != 0)
        TpvCommonUtils::getDBLanguage();
    else
        TpvCommonUtils::getLocalLanguage();
}

}  // namespace application
