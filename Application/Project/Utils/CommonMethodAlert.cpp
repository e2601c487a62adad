#include "Application/Block/FrameworkElements/Widgets/CustomeAlertView.h"
#include "Application/Project/Utils/CommonMethod.h"

namespace application {

std::shared_ptr<CustomeAlertView> CommonMethod::showAlert(
    std::weak_ptr<CustomeAlertViewDelegate> delegate, const std::string& title,
    const std::string& tip) {
    auto alert = CustomeAlertView::create();
    alert->setDelegate(std::move(delegate));
    alert->updateInfo(platform::Value::dictionary({{"title", title}, {"tip", tip}}));
    alert->show();
    return alert;
}

}  // namespace application
