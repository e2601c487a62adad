#pragma once
// MyInfoViewController: the member's own personal card ("个人名片"), an editable page of the
// application server in a web view. The page calls the screen by navigating to
// "http://<command>/?data=...": "edithead" offers the avatar sources and uploads the picked
// picture (the page is then handed the thumbnail address), "editpwd" opens the change-password
// screen, "goapp" saves the edited profile. A save sends the page's edited values with the
// app's own session values as "common" (never the page's), and is followed by a reload of the
// member's profile, stored locally and announced with "CHANGE_USER_NOTIFY". Main thread only;
// create with std::make_shared.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIWebView.h"
#include "tpvlib/Controllers/TpvRootViewController.h"

namespace datastore {
struct ImageObject;
}

namespace application {

class MyInfoViewController : public tpvlib::TpvRootViewController,
                             public platform::ui::UIWebViewDelegate,
                             public platform::ui::UIActionSheetDelegate,
                             public platform::ui::UIImagePickerControllerDelegate {
  public:
    static constexpr const char* kTitle = "个人名片";
    static constexpr const char* kChangeUserNotify = "CHANGE_USER_NOTIFY";

    MyInfoViewController(Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parentVC,
                         std::int32_t viewHeight);

    void viewDidLoad() override;
    void initData();
    void showWebView();
    void loadURL(const std::string& url, platform::ui::UIWebView& webView);
    void showActionSheet();
    void uploadAvatar();
    void goChangePWD();
    void saveProfile(const std::string& address);
    void loadDataUserProfile();

    bool webViewShouldStartLoadWithRequest(platform::ui::UIWebView&,
                                           const platform::URLRequest& request,
                                           platform::ui::UIWebViewNavigationType type) override;
    void webViewDidStartLoad(platform::ui::UIWebView&) override;
    void webViewDidFinishLoad(platform::ui::UIWebView&) override;
    void webViewDidFailLoadWithError(platform::ui::UIWebView&, const platform::URLError&) override;

    void actionSheetClickedButtonAtIndex(platform::ui::UIActionSheet& sheet, int index) override;
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        platform::ui::UIImagePickerController& picker,
        const platform::ui::UIImagePickerMediaInfo& info) override;
    void imagePickerControllerDidCancel(platform::ui::UIImagePickerController& picker) override;
    // A chosen file that is no readable picture: the failure banner; the portrait stays.
    void imagePickerControllerDidFailToReadPicture(platform::ui::UIImagePickerController& picker,
                                                   const std::string& referenceURL) override;

    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    std::shared_ptr<platform::ui::UIWebView> wView;
    platform::Value reqContentDic;
    std::weak_ptr<tpvlib::TpvRootViewController> parentVC;
    std::int32_t viewHeight = 0;
    platform::ui::UIImagePtr selectedPhoto;
    std::shared_ptr<datastore::ImageObject> imageObj;

  private:
    void handleProfileReload(const platform::Bytes& data, const std::string& url);
};

}  // namespace application
