#include "Application/Project/Controller/Communication/VipListViewController.h"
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
    customerService() = [](Context moc,
                           std::weak_ptr<tpvlib::TpvRootViewController> parent) -> Screen {
        auto list = std::make_shared<VipListViewController>(std::move(moc), std::move(parent));
        // Pushed on its own, it carries the title of the tab it otherwise sits in.
        list->setTitle("客服");
        return list;
    };
}

}  // namespace application
