#include "Application/Project/Controller/Me/MeAreaActions.h"

#include <filesystem>
#include <system_error>

#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindow.h"
#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindowDelegate.h"
#include "Application/Project/Controller/Me/MeAreaHost.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Parser/ContentType.h"
#include "platform/foundation/PrivateFiles.h"
#include "platform/foundation/Settings.h"
#include "tpvlib/Controllers/TpvRootViewController.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace application {

using platform::Value;

namespace {

MeAreaActions::Prompt prompt(const std::string& title, const std::string& message,
                             std::int64_t tag, const MeAreaActions::PromptDelegate& screen) {
    auto window = CircleMarkegingApplyWindow::create(CircleMarkegingApplyWindow::kMessageType);
    window->setMessage(message, title);
    window->setTag(tag);
    window->setApplyDelegate(screen);
    window->show();
    return window;
}

void emptyFolder(const std::string& folder) {
    if (!CommonMethod::isExist(folder)) return;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);  // what cannot go stays; the folder is remade
    platform::createPrivateFolders(folder, ec);
}

}  // namespace

// ---- Makers of the screens the rows lead to ----

MeAreaScreens::PersonalCardMaker& MeAreaScreens::personalCard() {
    static PersonalCardMaker maker;
    return maker;
}
MeAreaScreens::DownloadManagerMaker& MeAreaScreens::downloadManager() {
    static DownloadManagerMaker maker;
    return maker;
}
MeAreaScreens::FeedbackMaker& MeAreaScreens::feedback() {
    static FeedbackMaker maker;
    return maker;
}
void MeAreaScreens::reset() {
    personalCard() = nullptr;
    downloadManager() = nullptr;
    feedback() = nullptr;
}

// ---- Commands ----

MeAreaActions::Prompt MeAreaActions::askClearCache(const PromptDelegate& screen) {
    return prompt("温馨提示", "您确定要清空所有缓存吗？", kClearCacheTag, screen);
}

void MeAreaActions::clearCache(tpvlib::TpvRootViewController& screen) {
    screen.showAsyncLoadingView("正在清理...", true);
    emptyFolder(CommonMethod::getLocalImageFolder());
    emptyFolder(CommonMethod::getLocalDownloadFolder());
    if (!datastore::PelmarDBManager::instance().dropTables(CommonMethod::tableNames()))
        TPV_LOG("Emptying the content tables failed");
    screen.closeAsyncLoadingView();
}

void MeAreaActions::updateVersion(tpvlib::TpvRootViewController& screen) {
    const auto& link = AppManager::instance().updateURL();
    if (link && !link->empty()) {
        CommonMethod::update(link);
    } else {
        loadVersion(screen);
    }
}

void MeAreaActions::loadVersion(tpvlib::TpvRootViewController& screen) {
    screen.currentType = datastore::CHECK_VERSION_TY;
    Value special = Value::dictionary(
        {{ProjectAPI::kApiURLKey, platform::Settings::instance().string("appServerBaseURL")},
         {ProjectAPI::kApiPrefixKey, ProjectAPI::kReqContentPattern}});
    const std::string url = ProjectAPI::getRequestURL("CommonService", "version",
                                                      AppManager::instance().common(), &special);
    screen.setupAsyncConnectorForUrl(url, datastore::CHECK_VERSION_TY)->fetchGets(url);
}

MeAreaActions::Prompt MeAreaActions::handleVersionReply(const platform::Bytes& data,
                                                       const PromptDelegate& screen) {
    const Value reply =
        Value::fromJSON(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()))
            .value_or(Value());
    const Value content = CommonUtils::validateResult(reply, "content");
    const Value code = CommonUtils::validateResult(reply, "code");
    const std::string codeText = code.isString()   ? code.stringValue()
                                 : code.isNumber() ? std::to_string(code.intValue())
                                                   : std::string();
    if (codeText == "200") {
        return prompt("更新提示", "目前已是最新版本!!", kUpdateTag, screen);
    } else if (codeText == "220") {
        const Value link = CommonUtils::validateResult(content, "updateUrl");
        AppManager::instance().setUpdateURL(link.isString() ? std::optional(link.stringValue())
                                                            : std::nullopt);
        return prompt("温馨提示", "有新版本发布， 需要更新吗？", kUpdateTag, screen);
    }
    return nullptr;
}

void MeAreaActions::onPromptAccepted(tpvlib::TpvRootViewController& screen,
                                     const CircleMarkegingApplyWindow& window) {
    if (window.tag() == kUpdateTag) {
        CommonMethod::update(AppManager::instance().updateURL());
    } else if (window.tag() == kClearCacheTag) {
        clearCache(screen);
    }
}

}  // namespace application
