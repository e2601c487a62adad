#include "Application/Project/Controller/Me/FeedQuestionViewController.h"
#include "Application/Project/Controller/Me/MeAreaHost.h"
#include "Application/Project/Controller/Me/MyInfoViewController.h"
#include "Application/Project/Controller/Training/DownloadManageViewController.h"

namespace application {

void MeAreaScreens::registerBuiltScreens() {
    personalCard() = [](Context moc, std::weak_ptr<tpvlib::TpvRootViewController> parent,
                        int viewHeight) -> Screen {
        return std::make_shared<MyInfoViewController>(std::move(moc), std::move(parent),
                                                      viewHeight);
    };
    downloadManager() = [](Context moc) -> Screen {
        return std::make_shared<training::DownloadManageViewController>(std::move(moc));
    };
    feedback() = []() -> Screen { return std::make_shared<FeedQuestionViewController>(); };
}

}  // namespace application
