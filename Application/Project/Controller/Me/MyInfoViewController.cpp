#include "Application/Project/Controller/Me/MyInfoViewController.h"

#include "Application/Project/Controller/Communication/UserDataManager.h"
#include "Application/Project/Controller/Me/ChangePWDViewController.h"
#include "Application/Project/Model/UserProfileForms.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Model/ImageObject.h"
#include "DataStore/Model/UserBaseInfo.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Strings.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIScrollView.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {

using namespace platform::ui;
using platform::Value;
using tpvlib::TpvTextPool;

namespace {

// "http://<word>" followed by "/" (or nothing): a page command.
bool isCommand(const std::string& address, const std::string& word) {
    const std::string prefix = "http://" + word;
    if (address.compare(0, prefix.size(), prefix) != 0) return false;
    return address.size() == prefix.size() || address[prefix.size()] == '/';
}

// The contact record of a profile: its groups as names and shown values, then the named fields
// from them (values 0 to 7 of the first group, 0 to 2 of the second, where present).
datastore::UserBaseInfo contactOf(const UserProfile& profile) {
    datastore::UserBaseInfo user;
    user.userID = profile.userID();
    user.isFriend = profile.isFriend();
    user.isDelete = profile.isDelete();
    user.isActivation = profile.isActivation();
    user.firstChar = profile.firstChar();
    const auto groups = UserProfileForms::contactGroups(profile);
    auto value = [&](std::size_t group, std::size_t index) -> std::optional<std::string> {
        if (group >= groups.size() || index >= groups[group].values().size()) return std::nullopt;
        return groups[group].values()[index];
    };
    std::optional<std::string>* first[] = {&user.portraitName, &user.chName,     &user.enName,
                                           &user.company,      &user.department, &user.position,
                                           &user.city,         &user.address};
    for (std::size_t i = 0; i < 8; ++i) *first[i] = value(0, i);
    user.phone = value(1, 0);
    user.weixin = value(1, 1);
    user.email = value(1, 2);
    return user;
}

}  // namespace

MyInfoViewController::MyInfoViewController(Context moc,
                                           std::weak_ptr<tpvlib::TpvRootViewController> parent,
                                           std::int32_t height)
    : TpvRootViewController(std::move(moc)), parentVC(std::move(parent)), viewHeight(height) {}

void MyInfoViewController::viewDidLoad() {
    TpvRootViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromHex("0xe5ddd1"));
    setTitle(kTitle);
    initData();
    showWebView();
}

void MyInfoViewController::initData() {
    const auto& userId = AppManager::instance().userId();
    const std::int64_t id = userId ? platform::Value(*userId).intValue() : 0;
    reqContentDic = Value::dictionary({{"common", AppManager::instance().common()},
                                       {"special", AppManager::specialWithInvokeType(2, id)}});
}

void MyInfoViewController::showWebView() {
    const Rect bounds = view()->bounds();
    const double statusBar = CommonMethod::statusBarHeightFrom7();
    wView = UIWebView::create(Rect(0, 0, bounds.size.width, bounds.size.height - 44 - statusBar));
    wView->setBackgroundColor(UIColor::clear());
    wView->setScalesPageToFit(true);
    wView->scrollView()->setShowsVerticalScrollIndicator(false);
    wView->setContentMode(ContentMode::ScaleToFill);
    wView->setDelegate(sharedAs<MyInfoViewController>());
    view()->addSubview(wView);
    loadURL(ProjectAPI::loadUserInfoCanEditHTML5VuewWithParam(reqContentDic), *wView);
}

void MyInfoViewController::loadURL(const std::string& url, UIWebView& webView) {
    webView.loadRequest(platform::URLRequest(url));
}

// ---- Page commands ----

bool MyInfoViewController::webViewShouldStartLoadWithRequest(UIWebView&,
                                                             const platform::URLRequest& request,
                                                             UIWebViewNavigationType) {
    const std::string& address = request.url();
    if (isCommand(address, "edithead")) {
        showActionSheet();
        return false;
    }
    if (isCommand(address, "editpwd")) {
        goChangePWD();
        return false;
    }
    if (isCommand(address, "goapp")) {
        saveProfile(address);
        return false;
    }
    return true;
}

void MyInfoViewController::webViewDidStartLoad(UIWebView&) {
    showAsyncLoadingView(TpvTextPool::textForKey("loadingTitle"), true);
}

void MyInfoViewController::webViewDidFinishLoad(UIWebView&) { closeAsyncLoadingView(); }

void MyInfoViewController::webViewDidFailLoadWithError(UIWebView&, const platform::URLError&) {
    closeAsyncLoadingView();
}

void MyInfoViewController::goChangePWD() {
    CommonMethod::pushViewController(std::make_shared<ChangePWDViewController>(MOC), true);
}

// ---- Avatar ----

void MyInfoViewController::showActionSheet() {
    auto sheet = UIActionSheet::create("请选择照片", sharedAs<MyInfoViewController>(), "取消",
                                       std::nullopt, {"照片库", "拍照"});
    sheet->showFromRect(view()->bounds(), view(), true);
}

void MyInfoViewController::actionSheetClickedButtonAtIndex(UIActionSheet&, int index) {
    UIImagePickerControllerSourceType source;
    if (index == 0) {
        source = UIImagePickerControllerSourceType::SavedPhotosAlbum;
    } else if (index == 1) {
        source = UIImagePickerControllerSourceType::Camera;
    } else {
        return;
    }
    if (!UIImagePickerController::isSourceTypeAvailable(source)) return;
    auto picker = UIImagePickerController::create();
    picker->setSourceType(index == 0 ? UIImagePickerControllerSourceType::PhotoLibrary : source);
    picker->setAllowsEditing(true);
    picker->navigationBar()->setBarStyle(UIBarStyle::Black);
    picker->setDelegate(sharedAs<MyInfoViewController>());
    presentModalViewController(picker, true);
}

void MyInfoViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    UIImagePickerController& picker, const UIImagePickerMediaInfo& info) {
    if (info.editedImage) {
        selectedPhoto = info.editedImage;
        uploadAvatar();
    }
    (void)picker;
    dismissModalViewControllerAnimated(true);
}

void MyInfoViewController::imagePickerControllerDidCancel(UIImagePickerController& picker) {
    (void)picker;
    dismissModalViewControllerAnimated(true);
}

void MyInfoViewController::imagePickerControllerDidFailToReadPicture(UIImagePickerController&,
                                                                     const std::string&) {
    dismissModalViewControllerAnimated(true);
    CommonUtils::tellPictureUnreadable();
}

void MyInfoViewController::uploadAvatar() {
    const std::string url = platform::Settings::instance().string("imageUploadURL");
    auto connector = setupAsyncConnectorForUrl(url, datastore::UPLOAD_IMAGE_TY);
    connector->uploadImage(
        selectedPhoto, url,
        Value::dictionary({{"appId", "OSTRA_LEAGUE"}, {"moduleId", "USER_MOD_ID"}}));
}

// ---- Save and reload ----

void MyInfoViewController::saveProfile(const std::string& address) {
    const auto json = CommonMethod::decodeURLWithURL(CommonMethod::JSONStringFromURL(address));
    const Value page = json ? CommonMethod::dictionaryFromJSONString(*json) : Value();
    if (!page.isDictionary()) {
        tpvlib::TpvUIUtils::showNotificationOnTopWithMsg("保存失败！", 1, true);
        return;
    }
    const Value content = CommonMethod::encapsulationReqContentWithParam(page, 4);
    // The JSON is one query value: escaped as such, so that a "&" or "#" in an edited value
    // cannot end it early.
    const std::string url = platform::strings::percentEscape(
        platform::Settings::instance().string("appServerBaseURL") +
        "/UserService/UserProfile?ReqContent=" +
        platform::strings::percentEscapeComponent(content.toJSON()));
    setupAsyncConnectorForUrl(url, datastore::LOAD_MY_PROFILE_TY)->fetchGets(url);
}

void MyInfoViewController::loadDataUserProfile() {
    const auto& userId = AppManager::instance().userId();
    Value special = Value::dictionary(
        {{"invokeType", 1},
         {"specifiedUserID", userId ? Value(*userId) : Value()},
         {"startTime", CommonMethod::convertLongTimeToString(0)},
         {"endTime", ""},
         {ProjectAPI::kApiURLKey, platform::Settings::instance().string("appServerBaseURL")},
         {ProjectAPI::kApiPrefixKey, ProjectAPI::kReqContentPattern}});
    const std::string url = ProjectAPI::getRequestURL("UserService", "UserProfile",
                                                      AppManager::instance().common(), &special);
    setupAsyncConnectorForUrl(url, datastore::LOAD_USER_PROFILE_TY)->fetchGets(url);
}

void MyInfoViewController::handleProfileReload(const platform::Bytes& data,
                                               const std::string& url) {
    const auto status = datastore::JSONParser::parserResponseJsonData(
        data, datastore::LOAD_USER_PROFILE_TY, MOC, this, url);
    if (status == 200) {
        const std::optional<Value> reply = Value::fromJSON(
            std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        const Value timestamp = reply ? CommonUtils::validateResult(*reply, "timestamp") : Value();
        const Value list = reply ? (*reply)["content"]["userList"] : Value();
        if (const auto* entries = list.arrayItems()) {
            auto& store = datastore::PelmarDBManager::instance();
            for (const Value& entry : *entries) {
                auto profile =
                    std::make_shared<UserProfile>(CommonMethod::formatUserProfileWithParam(entry));
                if (auto dm = AppManager::instance().userDM()) {
                    if (auto profiles = dm->userProfiles()) profiles->push_back(profile);
                }
                store.upinsertUserIntoDB(contactOf(*profile), timestamp.doubleValue());
                store.upinsertUserProfile(*profile);
            }
        }
    }
    platform::NotificationCenter::defaultCenter().post(kChangeUserNotify);
}

// ---- Connector reports ----

void MyInfoViewController::connectStarted(const std::string& url, std::int32_t type) {
    showAsyncLoadingView(TpvTextPool::textForKey("loadingTitle"), true);
    TpvRootViewController::connectStarted(url, type);
}

void MyInfoViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                       std::int32_t type) {
    if (type == datastore::UPLOAD_IMAGE_TY) {
        imageObj = datastore::JSONParser::handleImageUploadResponseData(data, this, url);
        // A refused upload names no thumbnail; the page is told nothing then.
        if (imageObj && imageObj->thumbnailUrl) {
            std::string escaped;
            for (char c : *imageObj->thumbnailUrl) {
                if (c == '\'' || c == '\\') escaped += '\\';
                escaped += c;
            }
            wView->stringByEvaluatingJavaScriptFromString("SearchJS.CallbackBack('" + escaped +
                                                          "')");
        }
    } else if (type == datastore::LOAD_MY_PROFILE_TY) {
        const auto status =
            datastore::JSONParser::parserResponseJsonData(data, type, MOC, this, url);
        if (status == 200) {
            tpvlib::TpvUIUtils::showNotificationOnTopWithMsg("保存成功！", 0, true);
            loadDataUserProfile();
        } else {
            tpvlib::TpvUIUtils::showNotificationOnTopWithMsg("保存失败！", 1, true);
        }
    } else if (type == datastore::LOAD_USER_PROFILE_TY) {
        handleProfileReload(data, url);
    }
    TpvRootViewController::connectDone(data, url, type);
}

void MyInfoViewController::connectFailed(const std::optional<platform::URLError>& error,
                                         const std::string& url, std::int32_t type) {
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = TpvTextPool::textForKey("actionFaildMsg");
    TpvRootViewController::connectFailed(error, url, type);
}

}  // namespace application
