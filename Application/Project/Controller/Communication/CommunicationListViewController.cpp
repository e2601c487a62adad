#include "Application/Project/Controller/Communication/CommunicationListViewController.h"

#include <algorithm>

#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "Vocen/VocenMessage.h"
#include "platform/coredata/FetchRequest.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using platform::Value;
using platform::ui::Rect;
using platform::ui::UIColor;
using platform::ui::UILabel;

namespace {

void postStatus(int status) {
    AppManager::instance().setConnectionStatus(status);
    platform::NotificationCenter::defaultCenter().post(iChatInstance::kNetworkStatusNotification,
                                                       nullptr,
                                                       Value::dictionary({{"status", status}}));
}

}  // namespace

std::shared_ptr<CommunicationListViewController> CommunicationListViewController::create(
    Context moc) {
    return std::make_shared<CommunicationListViewController>(std::move(moc));
}

void CommunicationListViewController::registerAsChatTab() {
    HomepageContainerViewController::registerContentScreen(
        HomepageContainerViewController::kCommunicationList,
        [](HomepageContainerViewController& container) {
            auto list = create(container.MOC);
            list->parentVC = container.sharedAs<tpvlib::TpvRootViewController>();
            return std::static_pointer_cast<tpvlib::TpvRootViewController>(list);
        });
}

CommunicationListViewController::CommunicationListViewController(Context moc)
    : BaseListViewController(NoEmptyMessage{}, std::move(moc), true, false, 0) {}

CommunicationListViewController::~CommunicationListViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void CommunicationListViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB8(225, 229, 231));
    tableView->setSeparatorStyle(platform::ui::UITableViewCellSeparatorStyle::None);
    reloadGroups();
    loadListData(1, true);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, iChatInstance::kRefreshGroupNotification, nullptr,
        [this](const platform::Notification&) { loadListData(1, true); });
}

void CommunicationListViewController::viewWillAppear(bool animated) {
    BaseListViewController::viewWillAppear(animated);
    iChatInstance::instance()->registerListener(sharedAs<CommunicationListViewController>());
    reloadGroups();
}

void CommunicationListViewController::viewWillDisappear(bool animated) {
    iChatInstance::instance()->unRegisterListener(this);
    BaseListViewController::viewWillDisappear(animated);
}

void CommunicationListViewController::loadListData(std::int32_t triggerType, bool forNew) {
    BaseListViewController::loadListData(triggerType, forNew);
    reloading = false;
    if (!forNew) return;
    Value special =
        Value::dictionary({{"pageNo", 1}, {"groupType", "2"}, {"startTime", ""}, {"endTime", ""}});
    special.set(ProjectAPI::kApiURLKey, platform::Settings::instance().string("appServerBaseURL"));
    special.set(ProjectAPI::kApiPrefixKey, ProjectAPI::kReqContentPattern);
    const std::string url = ProjectAPI::getRequestURL("chatgroupService", "GetChatGroup",
                                                      AppManager::instance().common(), &special);
    setupAsyncConnectorForUrl(url, datastore::LOAD_CHAT_GROUP_TY)->fetchGets(url);
}

void CommunicationListViewController::reloadGroups() {
    groups_.clear();
    if (MOC) {
        platform::FetchRequest request(datastore::ChatGroupDataModal::kEntityName);
        request.sortDescriptors = {{"groupType", false}, {"displayIndex", true}};
        if (auto found = MOC->execute(request))
            for (const auto& object : *found)
                if (auto g = std::dynamic_pointer_cast<datastore::ChatGroupDataModal>(object))
                    groups_.push_back(g);
    }
    // The newest conversation first among groups of one kind.
    auto& db = datastore::PelmarDBManager::instance();
    std::stable_sort(groups_.begin(), groups_.end(), [&db](const auto& a, const auto& b) {
        if (a->groupType() != b->groupType()) return a->groupType() > b->groupType();
        const double da = db.getGroupLastMessage(std::to_string(a->groupId())).date.value_or(0);
        const double dbb = db.getGroupLastMessage(std::to_string(b->groupId())).date.value_or(0);
        return da > dbb;
    });
    if (tableView) tableView->reloadData();
}

void CommunicationListViewController::startToChat(
    const std::shared_ptr<datastore::ChatGroupDataModal>& group, std::int32_t newMessageCount) {
    auto chat = CommunicatChatViewController::createForGroup(group, ChatTypeGroup, MOC);
    chat->delegate = sharedAs<CommunicationListViewController>();
    chat->newMessageCount = newMessageCount;
    datastore::PelmarDBManager::instance().setGroupMessageReaded(std::to_string(group->groupId()));
    auto nav = navigationController();
    if (!nav)
        if (auto parent = parentVC.lock()) nav = parent->navigationController();
    if (nav) nav->pushViewController(chat, true);
}

void CommunicationListViewController::onReceiveMessage(const ChatMessagePtr& message) {
    const std::string receiver = message && message->receiverID() ? *message->receiverID() : "";
    const bool known = std::any_of(groups_.begin(), groups_.end(), [&](const auto& g) {
        return std::to_string(g->groupId()) == receiver;
    });
    if (!known && receiver != "-100") loadListData(1, true);
    reloadGroups();
}

void CommunicationListViewController::connectStarted(const std::string& url,
                                                     std::int32_t contentType) {
    BaseListViewController::connectStarted(url, contentType);
    postStatus(iChatInstance::NetworkStatusConnecting);
}

void CommunicationListViewController::connectDone(const platform::Bytes& data,
                                                  const std::string& url,
                                                  std::int32_t contentType) {
    if (contentType == datastore::LOAD_CHAT_GROUP_TY &&
        datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url) == 200) {
        reloadGroups();
        postStatus(iChatInstance::NetworkStatusConnected);
    }
    BaseListViewController::connectDone(data, url, contentType);
}

void CommunicationListViewController::connectCancelled(const std::string& url,
                                                       std::int32_t contentType) {
    BaseListViewController::connectCancelled(url, contentType);
    postStatus(iChatInstance::NetworkStatusNotConnected);
}

void CommunicationListViewController::connectFailed(const std::optional<platform::URLError>& error,
                                                    const std::string& url,
                                                    std::int32_t contentType) {
    postStatus(iChatInstance::NetworkStatusNotConnected);
    if (errorMsgDic.find(url) == errorMsgDic.end() && connectionMessageIsEmpty(error))
        errorMsgDic[url] = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    BaseListViewController::connectFailed(error, url, contentType);
}

int CommunicationListViewController::tableViewNumberOfRowsInSection(platform::ui::UITableView&,
                                                                    int) {
    return static_cast<int>(groups_.size());
}

std::shared_ptr<platform::ui::UITableViewCell>
CommunicationListViewController::tableViewCellForRowAtIndexPath(
    platform::ui::UITableView&, const platform::ui::NSIndexPath& indexPath) {
    const auto& group = groups_.at(static_cast<std::size_t>(indexPath.row));
    const std::string id = std::to_string(group->groupId());
    auto& db = datastore::PelmarDBManager::instance();
    auto cell = std::make_shared<platform::ui::UITableViewCell>(
        platform::ui::UITableViewCellStyle::Default, "CommunicationListViewCell");
    cell->setSelectionStyle(platform::ui::UITableViewCellSelectionStyle::Gray);
    const double W = tableView->bounds().size.width;
    auto name = UILabel::create(Rect(12, 8, W - 70, 24));
    name->setFont(platform::graphics::Font::boldSystemFont(16));
    name->setText(group->groupName().value_or(""));
    cell->contentView()->addSubview(name);
    const datastore::ChatModel last = db.getGroupLastMessage(id);
    auto lastText = UILabel::create(Rect(12, 34, W - 70, 22));
    lastText->setFont(platform::graphics::Font::systemFont(13));
    lastText->setTextColor(UIColor::white(0.5));
    std::string shown = last.text.value_or("");
    if (shown == iChatInstance::GroupDeletedMarker)
        shown = tpvlib::TpvTextPool::textForKey("groupDeleted");
    lastText->setText(shown);
    cell->contentView()->addSubview(lastText);
    const std::int32_t unread =
        db.getGroupNewMessageCount(id, AppManager::instance().userId().value_or(""));
    if (unread > 0) {
        auto badge = UILabel::create(Rect(W - 44, 20, 28, 22));
        badge->setTextAlignment(platform::graphics::TextAlignment::Center);
        badge->setBackgroundColor(UIColor::fromRGB8(230, 65, 37));
        badge->setTextColor(UIColor::whiteColor());
        badge->setText(unread > 99 ? "..." : std::to_string(unread));
        badge->setTag(unread);
        cell->contentView()->addSubview(badge);
    }
    return cell;
}

void CommunicationListViewController::tableViewDidSelectRowAtIndexPath(
    platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) {
    BaseListViewController::tableViewDidSelectRowAtIndexPath(table, indexPath);
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (row >= groups_.size()) return;
    const auto& group = groups_[row];
    startToChat(
        group, datastore::PelmarDBManager::instance().getGroupNewMessageCount(
                   std::to_string(group->groupId()), AppManager::instance().userId().value_or("")));
}

}  // namespace application
