#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

#include "Application/Project/Controller/Communication/CommunicatGroupMemberListViewController.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Controller/Communication/VocenDataBase.h"
#include "Application/Project/Controller/Communication/VocenProgressHud.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Controller/Home/HomepageContainerViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Parser/ContentType.h"
#include "DataStore/Parser/JSONParser.h"
#include "Vocen/VocenAPI.h"
#include "Vocen/VocenMessage.h"
#include "platform/coredata/FetchRequest.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {

using platform::Value;
using platform::ui::Rect;
using platform::ui::UIButton;
using platform::ui::UIColor;
using platform::ui::UITextField;
using platform::ui::UIView;

namespace {

constexpr const char* kConnectingTitle = "正在连接...";
constexpr const char* kNotConnectedTitle = "未连接";
constexpr const char* kChatGroupService = "chatgroupService";

// The bars' patterned background (a plain light grey should its picture fail to load).
UIColor barBackground() {
    auto pattern = platform::ui::imageNamed(CommunicatChatViewController::kInputBarBackground);
    return pattern ? UIColor::pattern(pattern) : UIColor::white(0.94);
}

void banner(const std::string& text, int type = 1) {
    tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(text, type, true);
}

std::string userIdText() { return AppManager::instance().userId().value_or(""); }

// The chat screens on show (from their appearance until they start to go).
std::vector<std::weak_ptr<CommunicatChatViewController>>& chatsOnScreen() {
    static std::vector<std::weak_ptr<CommunicatChatViewController>> list;
    return list;
}

void leaveScreen(const CommunicatChatViewController* screen) {
    std::erase_if(chatsOnScreen(), [screen](const auto& weak) {
        auto held = weak.lock();
        return !held || held.get() == screen;
    });
}

// The private-letter report is sent as the chat is left, so it must not be one of the screen's
// own requests, which the pop of the screen cancels: it keeps itself until its answer.
class PrivateLetterReport : public tpvlib::TpvConnectorDelegate {
  public:
    static void send(const std::string& url, const std::string& json) {
        auto report = std::make_shared<PrivateLetterReport>();
        auto facade =
            tpvlib::TpvAsyncConnectorFacade::create(report, datastore::SUBMIT_PRIVATE_LETTER_TY);
        report->facade_ = facade.get();
        running().push_back(facade);
        facade->post(url, platform::Bytes(json.begin(), json.end()));
    }
    void connectStarted(const std::string&, std::int32_t) override {}
    void connectDone(const platform::Bytes&, const std::string&, std::int32_t) override { end(); }
    void connectCancelled(const std::string&, std::int32_t) override { end(); }
    void connectFailed(const std::optional<platform::URLError>&, const std::string& url,
                       std::int32_t) override {
        TPV_LOG("The private-letter report to %s failed", url.c_str());
        end();
    }

  private:
    // The connectors in flight (each holds its report).
    static std::vector<std::shared_ptr<tpvlib::TpvAsyncConnectorFacade>>& running() {
        static std::vector<std::shared_ptr<tpvlib::TpvAsyncConnectorFacade>> list;
        return list;
    }
    void end() {
        // Let go of the connector once its report has returned.
        const void* done = facade_;
        platform::dispatch::mainQueue()->async([done] {
            auto& list = running();
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [done](const auto& f) { return f.get() == done; }),
                       list.end());
        });
    }
    const tpvlib::TpvAsyncConnectorFacade* facade_ = nullptr;
};

}  // namespace

// ---- Creation ----

CommunicatChatViewController::CommunicatChatViewController(Context moc)
    : BaseListViewController(NoEmptyMessage{}, std::move(moc), true, false, 0) {
    initwhineOption();
}

void CommunicatChatViewController::initwhineOption() {
    isTextMode = true;
    downloadingCell.clear();
}

CommunicatChatViewController::~CommunicatChatViewController() {
    leaveScreen(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (showStepMicTimer) showStepMicTimer->invalidate();
    if (pullTimer_) pullTimer_->invalidate();
}

std::shared_ptr<CommunicatChatViewController> CommunicatChatViewController::createForGroup(
    std::shared_ptr<datastore::ChatGroupDataModal> group, std::int32_t chatType, Context moc,
    bool fromCreate) {
    auto screen = std::make_shared<CommunicatChatViewController>(std::move(moc));
    screen->isFromCreate = fromCreate;
    screen->chatGroupDataModal = std::move(group);
    screen->chatType = chatType;
    if (screen->chatGroupDataModal) {
        screen->groupID = std::to_string(screen->chatGroupDataModal->groupId());
        if (fromCreate) screen->getGroupInfo(screen->chatGroupDataModal->groupId());
        screen->conversationTitle_ = screen->chatGroupDataModal->groupName().value_or("");
    }
    screen->setTitle(screen->conversationTitle_);
    return screen;
}

std::shared_ptr<CommunicatChatViewController> CommunicatChatViewController::createForPrivate(
    const datastore::UserBaseInfo& user, std::int32_t chatType, Context moc) {
    auto screen = std::make_shared<CommunicatChatViewController>(std::move(moc));
    screen->userBaseInfo = user;
    screen->chatType = chatType;
    screen->friendID = std::to_string(user.userID);
    screen->conversationTitle_ = user.chName.value_or("");
    screen->setTitle(screen->conversationTitle_);
    return screen;
}

bool CommunicatChatViewController::isGroupChat() const {
    return chatType == ChatTypeGroup && !groupID.empty();
}

bool CommunicatChatViewController::isPrivateChat() const {
    return chatType == ChatTypePrivate && !friendID.empty();
}

// ---- Life cycle ----

void CommunicatChatViewController::viewDidLoad() {
    BaseListViewController::viewDidLoad();
    isInChat = false;
    index = 0;
    VocenDataBase::clearDatabase();
    view()->setBackgroundColor(UIColor::clear());
    marginX = 0;
    bottomBarHeight = kBottomBarHeight;
    sendingMessageCount = 0;

    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, platform::ui::UIKeyboardWillShowNotification, nullptr,
                       [this](const platform::Notification& n) { keyboardShowNotify(n.userInfo); });
    center.addObserver(this, platform::ui::UIKeyboardWillHideNotification, nullptr,
                       [this](const platform::Notification& n) { keyboardHideNotify(n.userInfo); });
    std::weak_ptr<CommunicatChatViewController> weak = sharedAs<CommunicatChatViewController>();
    CommonMethod::viewAddGuestureRecognizer(view(), weak,
                                            [weak](platform::ui::UIGestureRecognizer&) {
                                                if (auto self = weak.lock()) self->viewTapped();
                                            });

    initMessageListView(*view());
    initRightNavButton();
    initMicView();
    loadJoinMivra();
    groupIsDeleted = datastore::PelmarDBManager::instance().getGroupIsDeleted(groupID);
    TPV_LOG("chat view viewDidLoad");
    center.addObserver(
        this, iChatInstance::kNetworkStatusNotification, nullptr,
        [this](const platform::Notification& n) { notifierNetworkStatus(n.userInfo); });
}

void CommunicatChatViewController::initMessageListView(UIView& parent) {
    placeList(parent.bounds().size.height - bottomBarHeight);
    tableView->setSeparatorStyle(platform::ui::UITableViewCellSeparatorStyle::None);
    tableView->setBackgroundColor(UIColor::whiteColor());
    // A row's height takes measuring its text: only rows that come into view are measured,
    // the others count as one line of text until then.
    tableView->setEstimatedRowHeight(kOneLineRowHeight);
    std::weak_ptr<CommunicatChatViewController> weak = sharedAs<CommunicatChatViewController>();
    CommonMethod::viewAddGuestureRecognizer(tableView, weak,
                                            [weak](platform::ui::UIGestureRecognizer&) {
                                                if (auto self = weak.lock())
                                                    self->messageListViewTapped();
                                            });
}

void CommunicatChatViewController::initRightNavButton() {
    auto button = UIButton::buttonWithType(platform::ui::UIButtonType::Custom);
    button->setFrame(Rect(0, 0, 24, 20));
    button->setBackgroundImage(platform::ui::imageNamed(kDetailButtonImage),
                               platform::ui::UIControlStateNormal);
    std::weak_ptr<CommunicatChatViewController> weak = sharedAs<CommunicatChatViewController>();
    button->addTarget(
        weak,
        [weak](platform::ui::UIControl&) {
            if (auto self = weak.lock()) self->rightNavButtonClicked();
        },
        platform::ui::UIControlEventTouchUpInside);
    detailButton_ = button;
    rightButton_ = platform::ui::UIBarButtonItem::withCustomView(button);
    rightButton_->setStyle(platform::ui::UIBarButtonItemStyle::Done);
    if (!isWXMessage) navigationItem()->setRightBarButtonItem(rightButton_);
}

void CommunicatChatViewController::pushScreen(
    const std::shared_ptr<platform::ui::UIViewController>& screen) {
    if (CommonMethod::getInstance().navigationRootViewController())
        CommonMethod::pushViewController(screen, true);
    else if (auto nav = navigationController())
        nav->pushViewController(screen, true);
}

void CommunicatChatViewController::rightNavButtonClicked() {
    TPV_LOG("rightNavButtonClicked:sender:%s", userIdText().c_str());
    if (isPrivateChat()) {
        if (!userBaseInfo) return;
        pushScreen(std::make_shared<CommunicationPersonalInfoViewController>(
            MOC, nullptr, userBaseInfo->userID, sharedAs<CommunicatChatViewController>(), true));
        return;
    }
    if (!isGroupChat()) return;
    getGroupInfo(static_cast<std::int32_t>(Value(groupID).intValue()));
    if (!chatGroupDataModal) return;
    // The group list hears the page's news when it is the home container's current screen.
    std::weak_ptr<CommunicatGroupMemberListViewControllerDelegate> listDelegate;
    if (auto nav = navigationController()) {
        for (const auto& screen : nav->viewControllers()) {
            auto container = std::dynamic_pointer_cast<HomepageContainerViewController>(screen);
            if (!container) continue;
            listDelegate = std::dynamic_pointer_cast<CommunicationListViewController>(
                container->currentVC());
            break;
        }
    }
    pushScreen(CommunicatGroupMemberListViewController::create(MOC, parentVC.lock(),
                                                               chatGroupDataModal, listDelegate));
}

void CommunicatChatViewController::placeList(double height) {
    tableView->setFrame(
        Rect(marginX, 0, view()->bounds().size.width - 2.0 * marginX, std::floor(height)));
}

void CommunicatChatViewController::viewWillAppear(bool animated) {
    BaseListViewController::viewWillAppear(animated);
    if (chatType == ChatTypeGroup && !groupID.empty()) {
        getGroupInfo(static_cast<std::int32_t>(Value(groupID).intValue()));
        if (chatGroupDataModal) {
            conversationTitle_ = chatGroupDataModal->groupName().value_or("");
            setTitle(conversationTitle_);
        }
    }
    // Opened while the chat is coming back: the title says so until the login succeeds; or
    // after its login was refused, so that it is not connected.
    if (iChatInstance::instance()->isReconnecting()) setTitle(kConnectingTitle);
    if (iChatInstance::instance()->isLoginRefused()) setTitle(kNotConnectedTitle);
    if (!isTakePic) {
        auto bridge = iChatInstance::instance();
        bridge->registerListener(sharedAs<CommunicatChatViewController>());
        // The results that came while the chat was away: a failure was told then, and its
        // message leaves the list now.
        auto back = bridge->takeBackResults(unanswered_);
        unanswered_ = std::move(back.awaiting);
        for (const auto& uuid : back.failed) {
            auto shown = std::find_if(allMessages_.begin(), allMessages_.end(),
                                      [&](const ChatMessagePtr& m) { return m->uuid() == uuid; });
            if (shown != allMessages_.end()) dropUnsent(*shown, false);
        }
        dochat();
    }
    refreshMsgList(true);
    leaveScreen(this);
    chatsOnScreen().push_back(sharedAs<CommunicatChatViewController>());
}

void CommunicatChatViewController::markMessagesRead() {
    auto& db = datastore::PelmarDBManager::instance();
    if (isPrivateChat())
        db.setPrivateMessageReaded(friendID);
    else if (isGroupChat())
        db.setGroupMessageReaded(groupID);
}

void CommunicatChatViewController::markChatsOnScreenRead() {
    const auto shown = chatsOnScreen();
    for (const auto& weak : shown)
        if (auto chat = weak.lock()) chat->markMessagesRead();
}

void CommunicatChatViewController::viewWillDisappear(bool animated) {
    leaveScreen(this);
    if (isPrivateChat()) loadSubmitPrivateLetter(0);
    markMessagesRead();
    if (!isTakePic) {
        auto bridge = iChatInstance::instance();
        bridge->unRegisterListener(this);
        bridge->awaitResultsOfLeftChat(unanswered_);
    }
    if (sendingMessageCount > 0)
        platform::NotificationCenter::defaultCenter().post(iChatInstance::kRefreshGroupNotification,
                                                           nullptr);
    onPlayStop();
    BaseListViewController::viewWillDisappear(animated);
}

void CommunicatChatViewController::viewDidDisappear(bool animated) {
    BaseListViewController::viewDidDisappear(animated);
    // The shown messages stay while another screen covers the chat (the picture chooser, the
    // viewer, a member's or the group's page): the in-memory store holds only the last history
    // page and what came since, so a list rebuilt from it would lose what was shown, older
    // pages pulled in included. What came meanwhile joins them when the chat appears again.
}

void CommunicatChatViewController::back() {
    isInChat = false;
    vocen::VocenAPI::stopPlayVoice();
    if (isFromCreate) {
        backToListView();
        return;
    }
    backToMainView();
}

void CommunicatChatViewController::backToMainView() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void CommunicatChatViewController::backToHomepage() { BaseListViewController::backToHomepage(); }

void CommunicatChatViewController::backToListView() {
    if (auto nav = navigationController()) nav->popToRootViewControllerAnimated(true);
}

void CommunicatChatViewController::getGroupInfo(std::int32_t groupId) {
    if (!MOC) return;
    platform::FetchRequest request(datastore::ChatGroupDataModal::kEntityName);
    request.predicate = platform::FetchRequest::equals("groupId", Value(groupId));
    request.sortDescriptors = {{"displayIndex", true}};
    platform::ManagedObjectContext::Error error;
    auto found = MOC->execute(request, &error);
    if (!found) {
        TPV_LOG("Unhandled error performing fetch: %s", error.message.c_str());
        return;
    }
    if (!found->empty())
        if (auto group = std::dynamic_pointer_cast<datastore::ChatGroupDataModal>(found->front()))
            chatGroupDataModal = group;
}

// ---- Conversation ----

bool CommunicatChatViewController::requestHistory(const ChatMessagePtr& last) {
    if (isPrivateChat())
        return vocen::VocenAPI::reqHistoryMessagesByTargetID(friendID, 0, last, newMessageCount) !=
               0;
    if (isGroupChat() && chatGroupDataModal && chatGroupDataModal->canViewLog() != 0)
        return vocen::VocenAPI::reqHistoryMessagesByTargetID(groupID, 3, last, newMessageCount) !=
               0;
    return false;
}

void CommunicatChatViewController::dochat() {
    newMessageCount += 20;
    if (isPrivateChat()) {
        successfulAddToGroup();
        requestHistory(nullptr);
        return;
    }
    if (!isGroupChat() || !chatGroupDataModal) return;
    if (chatGroupDataModal->canChat() != 0)
        successfulAddToGroup();
    else
        initVocenView();
    requestHistory(nullptr);
    if (chatGroupDataModal->canChat() == 0 &&
        (chatGroupDataModal->userStatus() == 0 || chatGroupDataModal->userStatus() == 2))
        banner(tpvlib::TpvTextPool::textForKey("请加入群组查看聊天内容"));
}

void CommunicatChatViewController::initVocenView() {
    const auto& g = *chatGroupDataModal;
    if (g.canChat() == 0 && g.groupType() != 2) {
        initBottomAddGroupView(*view());
    } else if (g.groupType() == 2 && g.canChat() != 0) {
        successfulAddToGroup();
    } else if (!listGrown_) {
        // No bar: the list takes the bar's place, once, down to the view's bottom edge (the
        // clear view would show the window through any gap left under it).
        listGrown_ = true;
        Rect frame = tableView->frame();
        frame.size.height += bottomBarHeight;
        tableView->setFrame(frame);
    }
}

void CommunicatChatViewController::loadListData(std::int32_t triggerType, bool forNew) {
    BaseListViewController::loadListData(triggerType, forNew);
    dataFromReload = true;
    reloading = false;
    ChatMessagePtr last = allMessages_.empty() ? nullptr : allMessages_.front();
    newMessageCount = 20;
    bool asked = false;
    if (isPrivateChat()) {
        successfulAddToGroup();
        asked = requestHistory(last);
    } else if (isGroupChat() && chatGroupDataModal) {
        if (chatGroupDataModal->canChat() != 0)
            successfulAddToGroup();
        else
            initVocenView();
        asked = requestHistory(last);
    }
    // The header shows the pull loading until the answer comes, whatever it is, or until the
    // time-out; a pull that asked nothing ends at once.
    if (pullTimer_) pullTimer_->invalidate();
    pullTimer_.reset();
    std::weak_ptr<CommunicatChatViewController> weak = sharedAs<CommunicatChatViewController>();
    if (!asked) {
        // After the list has opened its header for the pull (it does once this returns).
        platform::dispatch::mainQueue()->async([weak] {
            if (auto self = weak.lock()) self->endPull();
        });
        return;
    }
    pullTimer_ = platform::Timer::scheduled(kPullTimeout, false, [weak](platform::Timer&) {
        if (auto self = weak.lock()) {
            TPV_LOG("The pull for older messages had no answer in time");
            self->endPull();
        }
    });
}

void CommunicatChatViewController::endPull() {
    if (pullTimer_) pullTimer_->invalidate();
    pullTimer_.reset();
    resetHeaderRefreshViewStatus();
}

bool CommunicatChatViewController::isOwnHistory(std::int32_t targetType,
                                                 const std::string& targetID) const {
    const auto mine = chatForHistory();
    return mine && mine->first == targetID && (mine->second == 3) == (targetType == 3);
}

void CommunicatChatViewController::onHistoryRequestAnswered(std::int32_t targetType,
                                                            const std::string& targetID) {
    if (pullTimer_ && isOwnHistory(targetType, targetID)) endPull();
}

std::optional<std::pair<std::string, std::int32_t>> CommunicatChatViewController::chatForHistory()
    const {
    if (isPrivateChat()) return std::make_pair(friendID, std::int32_t{0});
    if (isGroupChat() && chatGroupDataModal && chatGroupDataModal->canViewLog() != 0)
        return std::make_pair(groupID, std::int32_t{3});
    return std::nullopt;
}

void CommunicatChatViewController::onGetHistoryMessageList(
    const std::vector<ChatMessagePtr>& messages, std::int32_t targetType,
    const std::string& targetID) {
    // The bridge also fetches other chats' history after a login; this screen shows its own.
    const auto mine = chatForHistory();
    if (mine && (mine->first != targetID || (mine->second == 3) != (targetType == 3))) return;
    VocenDataBase::clearDatabase();
    connectDoneCloseAsyncLoadingView({}, "", -1, true);
    for (const auto& m : messages) {
        if (!m) continue;
        if (targetType == 3) {
            VocenDataBase::addGroupMsg(m, targetID);
        } else {
            VocenDataBase::addToFriendList(targetID);
            VocenDataBase::addFriendMsg(m, targetID);
        }
    }
    refreshMsgList(false);
    if (!allMessages_.empty()) scrollToLastRow();
    // Only what is shown or on its way is still to be told apart.
    std::erase_if(heard_, [&](const auto& h) {
        return !shownUuids_.count(h.first) && !unanswered_.count(h.first);
    });
}

bool CommunicatChatViewController::sameMessage(const vocen::VocenMessage& a,
                                               const vocen::VocenMessage& b) {
    if (&a == &b || a.uuid() == b.uuid()) return true;
    // Two copies from the history are told apart by the server's numbers.
    if (a.msgid() != 0 && b.msgid() != 0) return a.msgid() == b.msgid();
    if (a.type() != b.type() || a.senderID() != b.senderID() ||
        a.receiverID() != b.receiverID() || a.text() != b.text())
        return false;
    if (a.date() == b.date()) return true;
    // The member's own message as sent from here (dated by this device) and as the history
    // gives it (dated by the server): the same within the window the bridge allows for the
    // two clocks.
    const bool oneFromHistory = (a.msgid() != 0) != (b.msgid() != 0);
    return oneFromHistory && a.senderID() && *a.senderID() == userIdText() &&
           std::abs(static_cast<double>(a.date()) - b.date()) <= iChatInstance::kOwnDateWindow;
}

std::string CommunicatChatViewController::contentKey(const vocen::VocenMessage& m) {
    // An absent sender, receiver or text is told apart from an empty one.
    std::string key = std::to_string(m.type());
    for (const auto* part : {&m.senderID(), &m.receiverID(), &m.text()}) {
        key += '\x1f';
        if (*part) key += '=' + **part;
    }
    return key;
}

ChatMessagePtr CommunicatChatViewController::shownCopyOf(const vocen::VocenMessage& m) const {
    if (auto found = shownUuids_.find(m.uuid()); found != shownUuids_.end()) return found->second;
    if (m.msgid() != 0)
        if (auto found = shownMsgids_.find(m.msgid()); found != shownMsgids_.end())
            return found->second;
    // Sent from here just now: what was shown before cannot stand for it, however alike (two
    // pictures of the member carry the same sender, group and no text, and the history dates
    // the member's own messages within minutes of the device).
    if (sentHere_.count(m.uuid())) return nullptr;
    // Without a matching uuid or number, only a shown message of the same content can be the
    // same one (sameMessage() decides by date and sender then).
    auto bucket = shownByContent_.find(contentKey(m));
    if (bucket == shownByContent_.end()) return nullptr;
    for (const ChatMessagePtr& s : bucket->second) {
        // A shown message stands for one copy from the server: one that has taken another
        // copy's number already is not this copy. The member who says "好的" twice within the
        // window has two copies on the server, and the second is a message of its own (one
        // told failed that went after all, say), not the first again.
        const std::int32_t number = m.msgid() != 0 ? serverNumber(*s) : 0;
        if (number != 0 && number != m.msgid()) continue;
        // Two messages the chat received or sent live are two, however alike: the server hands
        // each on once, and the bridge stops a late live delivery of what the history brought
        // first. A member who says "好的" twice within a second has said it twice.
        if (m.msgid() == 0 && heard_.count(m.uuid()) && heard_.count(s->uuid())) continue;
        if (!sameMessage(*s, m)) continue;
        // Nor is a shown message the copy of one the server took long after it (the same
        // words said again, told failed but kept, with the member's own copy of the first out
        // of the history's page): what the chat heard between the two has the server's
        // numbers by now.
        if (m.msgid() != 0 && number == 0)
            if (auto h = heard_.find(s->uuid());
                h != heard_.end() && !couldBeNumbered(h->second, m.msgid()))
                continue;
        return s;
    }
    return nullptr;
}

std::int32_t CommunicatChatViewController::serverNumber(const vocen::VocenMessage& m) const {
    if (m.msgid() != 0) return m.msgid();
    auto known = orderKeys_.find(&m);
    if (known != orderKeys_.end() && known->second.second != kUnnumbered)
        return known->second.second;
    return 0;
}

bool CommunicatChatViewController::surelyBefore(const Heard& a, const Heard& b) {
    return a.kept < b.first || (a.sentText && b.sentText && a.first < b.first);
}

bool CommunicatChatViewController::couldBeNumbered(const Heard& h, std::int32_t number) const {
    for (const auto& r : allMessages_) {
        const std::int32_t n = serverNumber(*r);
        if (n == 0 || n == number) continue;
        auto known = heard_.find(r->uuid());
        if (known == heard_.end()) continue;
        if (n > number ? surelyBefore(known->second, h) : surelyBefore(h, known->second))
            return false;
    }
    return true;
}

void CommunicatChatViewController::noteHeard(const ChatMessagePtr& m) {
    if (!m || m->msgid() != 0) return;
    const std::uint64_t now = ++heardCount_;
    heard_.emplace(m->uuid(), Heard{now, now, false});
}

void CommunicatChatViewController::indexShown(const ChatMessagePtr& m) {
    sentHere_.erase(m->uuid());
    shownUuids_.emplace(m->uuid(), m);
    if (m->msgid() != 0) shownMsgids_.emplace(m->msgid(), m);
    shownByContent_[contentKey(*m)].push_back(m);
}

void CommunicatChatViewController::noteTyped(const ChatMessagePtr& m) {
    typedHere_.insert(m->uuid());
}

void CommunicatChatViewController::noteSentHere(const ChatMessagePtr& m) {
    if (!m) return;
    sentHere_.insert(m->uuid());
    unanswered_.insert(m->uuid());
    Heard sent;
    sent.first = ++heardCount_;
    sent.sentText = m->type() == vocen::VocenMessage::kTypeText;
    heard_[m->uuid()] = sent;
}

void CommunicatChatViewController::forgetShown(const ChatMessagePtr& m) {
    if (auto found = shownUuids_.find(m->uuid()); found != shownUuids_.end() && found->second == m)
        shownUuids_.erase(found);
    for (auto it = shownMsgids_.begin(); it != shownMsgids_.end();)
        it = it->second == m ? shownMsgids_.erase(it) : std::next(it);
    if (auto bucket = shownByContent_.find(contentKey(*m)); bucket != shownByContent_.end()) {
        std::erase(bucket->second, m);
        if (bucket->second.empty()) shownByContent_.erase(bucket);
    }
    orderKeys_.erase(m.get());
    textRowHeights_.erase(m.get());
    sentHere_.erase(m->uuid());
    heard_.erase(m->uuid());
}

bool CommunicatChatViewController::takeServerPlace(const ChatMessagePtr& shown,
                                                   const vocen::VocenMessage& copy) {
    // Only the server's copy of a message shown without its number (one sent from here, or
    // one received live) tells more than the list knew: the server's date and number.
    if (!shown || shown->msgid() != 0 || copy.msgid() == 0) return false;
    auto known = orderKeys_.find(shown.get());
    if (known != orderKeys_.end() && known->second.second != kUnnumbered) return false;
    orderKeys_[shown.get()] = {copy.date(), copy.msgid()};
    shownMsgids_.emplace(copy.msgid(), shown);
    return true;
}

void CommunicatChatViewController::takeDeliveredBack(const vocen::VocenMessage& m) {
    // Each text put back answers for one copy from the server that no shown message stands for,
    // the oldest first: the server has one more copy of the text than the chat showed. A copy
    // the server numbered before a message the chat knew it had when the text was sent is not
    // its copy (the same words the member sent from another device, say); nor is one numbered
    // after a text sent from here after it.
    if (fieldPutBack_.empty() || !fieldUnchanged()) return;
    auto told = std::find_if(fieldPutBack_.begin(), fieldPutBack_.end(), [&](const PutBack& p) {
        return sameMessage(*p.message, m) && couldBeNumbered(p.heard, m.msgid());
    });
    if (told == fieldPutBack_.end()) return;
    TPV_LOG("A text told failed was delivered: it leaves the input field");
    fieldPutBack_.erase(told);
    showField();
}

std::string CommunicatChatViewController::fieldShowing() const {
    std::string shown = fieldTyped_;
    for (const auto& p : fieldPutBack_) {
        if (!shown.empty()) shown += ' ';
        shown += p.message->text().value_or("");
    }
    return shown;
}

bool CommunicatChatViewController::fieldUnchanged() {
    if (!chatContentTextField_) return false;
    const std::string now = chatContentTextField_->text();
    if (now == fieldShowing()) return true;
    // Changed by the member: all of it is his text now, to be sent as he left it.
    fieldTyped_ = now;
    fieldPutBack_.clear();
    return false;
}

void CommunicatChatViewController::showField() {
    if (chatContentTextField_) chatContentTextField_->setText(fieldShowing());
}

CommunicatChatViewController::OrderKey CommunicatChatViewController::orderKey(
    const vocen::VocenMessage& m) const {
    auto known = orderKeys_.find(&m);
    if (known != orderKeys_.end()) return known->second;
    return {m.date(), m.msgid() != 0 ? m.msgid() : kUnnumbered};
}

const std::vector<ChatMessagePtr>& CommunicatChatViewController::getMsgArray() {
    VocenDataBase::MessageListPtr source;
    if (isGroupChat())
        source = VocenDataBase::getGroupMsgList(groupID);
    else if (isPrivateChat())
        source = VocenDataBase::getFriendMsgList(friendID);
    if (!source) return allMessages_;
    // The store appends to a conversation's list: of the list merged last, only the messages
    // added since are new. A message merged before is shown, or matched a shown one, and the
    // shown list only grows until it is emptied.
    std::size_t from = 0;
    if (mergedSource_.lock() == source && mergedCount_ <= source->size()) from = mergedCount_;
    mergedSource_ = source;
    mergedCount_ = source->size();
    const auto before = [this](const ChatMessagePtr& a, const ChatMessagePtr& b) {
        return orderKey(*a) < orderKey(*b);
    };
    // The messages not shown yet, in the order they were sent and received: by date, and
    // within one second by the server's number where the history gave one; live messages have
    // none and keep the order they arrived in, after the history's of their second.
    std::vector<ChatMessagePtr> fresh;
    bool replaced = false;
    // The server's copies are taken in the order the server took them (a page of history comes
    // newest first), those without its number after them in the order they came: the same words
    // said twice pair with the shown messages in the order these were shown, each with one.
    std::vector<std::size_t> walk(source->size() - from);
    std::iota(walk.begin(), walk.end(), from);
    const auto number = [&](std::size_t i) {
        const ChatMessagePtr& m = (*source)[i];
        return m && m->msgid() != 0 ? m->msgid() : kUnnumbered;
    };
    std::stable_sort(walk.begin(), walk.end(),
                     [&](std::size_t a, std::size_t b) { return number(a) < number(b); });
    for (const std::size_t i : walk) {
        const ChatMessagePtr& m = (*source)[i];
        if (!m || unsent_.count(m->uuid())) continue;
        if (auto shown = shownCopyOf(*m)) {
            // The server's copy of a message shown without its place among the others (sent
            // from here while another screen covered the chat, say, with the answers it got
            // meanwhile coming only now): it takes the server's place, as in a chat opened anew.
            if (takeServerPlace(shown, *m)) replaced = true;
            continue;
        }
        // Indexed at once, so a repeat later in the list is known too.
        indexShown(m);
        fresh.push_back(m);
    }
    // A text told failed is looked for among the server's copies no shown message stands for
    // once every copy has found its shown message: the messages shown when it was sent have
    // their numbers then.
    if (!fieldPutBack_.empty())
        for (const auto& m : fresh)
            if (m->msgid() != 0) takeDeliveredBack(*m);
    if (replaced) std::stable_sort(allMessages_.begin(), allMessages_.end(), before);
    if (fresh.empty()) return allMessages_;
    // The member's own messages sent from here carry the device's time, which need not agree
    // with the server's that dates every other message: each takes its place after what was
    // shown when it came (the messages received next, dated by the server, come after it, as
    // the server took them in that order), until the server's copy gives it its own.
    const std::string self = userIdText();
    for (const auto& m : fresh) {
        const bool ownLive = m->msgid() == 0 && !self.empty() && m->senderID() == self;
        if (ownLive && !allMessages_.empty())
            orderKeys_[m.get()] = {orderKey(*allMessages_.back()).first, kUnnumbered};
    }
    std::stable_sort(fresh.begin(), fresh.end(), before);
    // After every message sent before it, in the same order: two of one second from the
    // history by the server's numbers (a page of older history can end inside a second), and
    // otherwise a message of an equal date after those already shown, so the order of sending
    // is kept among equals. The common cases, a page of older history or newer messages, go to
    // one end in one move.
    if (allMessages_.empty() || !before(fresh.front(), allMessages_.back())) {
        allMessages_.insert(allMessages_.end(), fresh.begin(), fresh.end());
    } else if (before(fresh.back(), allMessages_.front())) {
        allMessages_.insert(allMessages_.begin(), fresh.begin(), fresh.end());
    } else {
        std::vector<ChatMessagePtr> merged;
        merged.reserve(allMessages_.size() + fresh.size());
        // Equal places: the shown ones first.
        std::merge(allMessages_.begin(), allMessages_.end(), fresh.begin(), fresh.end(),
                   std::back_inserter(merged), before);
        allMessages_.swap(merged);
    }
    return allMessages_;
}

bool CommunicatChatViewController::showMessageTime(const vocen::VocenMessage& message,
                                                   double dist) {
    const double date = static_cast<double>(message.date());
    if (date - lastMessageTime <= dist) return false;
    lastMessageTime = date;
    return true;
}

void CommunicatChatViewController::computeTimeHeaders() {
    // Each reload decides the rows top down from time 0, so a row keeps its header however
    // often or in whatever order the table draws it.
    timeHeaders_.assign(allMessages_.size(), false);
    lastMessageTime = 0;
    for (std::size_t i = 0; i < allMessages_.size(); ++i)
        timeHeaders_[i] = i == 0 || showMessageTime(*allMessages_[i], kTimeHeaderGap);
}

bool CommunicatChatViewController::rowShowsTime(std::size_t row) const {
    return row < timeHeaders_.size() && timeHeaders_[row];
}

void CommunicatChatViewController::resetVoiceRows() {
    // The playing row's animation stops with it, or its timer would run on with nothing left to
    // stop it.
    if (auto playing = playingRow()) stopShowPlayMicView(playing);
    currentClickIndex = -2;
    playingIndex = -1;
    downloadingCell.clear();
}

void CommunicatChatViewController::refreshMsgList(bool scroll) {
    resetVoiceRows();
    getMsgArray();
    computeTimeHeaders();
    if (!tableView) return;
    tableView->reloadData();
    if (scroll && !allMessages_.empty()) scrollToLastRow();
}

void CommunicatChatViewController::refreshMsgListSoon(bool scroll) {
    resetVoiceRows();
    getMsgArray();
    computeTimeHeaders();
    if (!tableView) return;
    // Whatever asks the list about its rows before the turn ends finds them reloaded.
    tableView->setNeedsReload();
    scrollWhenRefreshed_ = scrollWhenRefreshed_ || scroll;
    if (refreshPosted_) return;
    refreshPosted_ = true;
    std::weak_ptr<CommunicatChatViewController> weak = sharedAs<CommunicatChatViewController>();
    platform::dispatch::mainQueue()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->refreshPosted_ = false;
        const bool scroll = std::exchange(self->scrollWhenRefreshed_, false);
        if (!self->tableView) return;
        self->tableView->reloadDataIfNeeded();
        if (scroll && !self->allMessages_.empty()) self->scrollToLastRow();
    });
}

void CommunicatChatViewController::keepListOnItsRows() {
    // Rows taken off the end leave the list's place past what is left, on nothing but white:
    // the last row left goes back to the list's foot.
    if (!tableView || allMessages_.empty()) return;
    const auto last = tableView->rectForRowAtIndexPath(
        platform::ui::NSIndexPath::indexPathForRow(static_cast<int>(allMessages_.size()) - 1, 0));
    if (last.maxY() < tableView->contentOffset().y + tableView->bounds().size.height)
        scrollToLastRow();
}

void CommunicatChatViewController::scrollToLastRow() {
    if (!tableView || allMessages_.empty()) return;
    tableView->scrollToRowAtIndexPath(
        platform::ui::NSIndexPath::indexPathForRow(static_cast<int>(allMessages_.size()) - 1, 0),
        platform::ui::UITableViewScrollPosition::Bottom, false);
}

// ---- Kit events ----

void CommunicatChatViewController::onReceiveMessage(const ChatMessagePtr& m) {
    if (!m) return;
    if (isGroupChat()) {
        VocenDataBase::addGroupMsg(m, m->receiverID().value_or(""));
        if (m->receiverID() == groupID) noteHeard(m);
    } else if (isPrivateChat()) {
        if (Value(m->senderID().value_or("")).intValue() != Value(friendID).intValue()) return;
        VocenDataBase::addFriendMsg(m, friendID);
        noteHeard(m);
    } else {
        return;
    }
    refreshMsgListSoon(true);
    if (m->receiverID() == groupID) return;
    if (auto d = delegate.lock()) d->updateGroupMessageInfo(m);
}

void CommunicatChatViewController::onDeleteGroupMesssage(const ChatMessagePtr& m) {
    onReceiveMessage(m);
    if (m && m->receiverID() == groupID && !groupID.empty()) groupIsDeleted = 1;
}

// ---- Kit events when the screen listens to the kit itself ----

std::string CommunicatChatViewController::selfId() const { return userIdText(); }

void CommunicatChatViewController::onLoginSuccess(bool) {
    if (isInChat) return;
    isInChat = true;
    VocenProgressHud::hideLoading();
    // Nobody signed in to the app: no id goes to the store.
    if (const std::string self = selfId(); !self.empty()) VocenDataBase::setLoginUserID(self);
    dochat();
}

void CommunicatChatViewController::onLoginCanceled() { VocenProgressHud::hideLoading(); }

void CommunicatChatViewController::onLoginFailed(std::int32_t) {
    VocenProgressHud::hideLoading();
    if (!isInChat) banner(tpvlib::TpvTextPool::textForKey("ICchatLoginFail"));
}

void CommunicatChatViewController::onLogout(std::int32_t reason) {
    if (isInChat) {
        if (const std::string self = selfId(); !self.empty())
            vocen::VocenAPI::loginWithUserID(self);
        return;
    }
    if (reason == 0) return;
    vocen::VocenAPI::removeAllListeners();
    banner(tpvlib::TpvTextPool::textForKey("ICchatLogoutFail"));
}

void CommunicatChatViewController::onGetFriendList(
    const std::optional<std::vector<std::string>>& userIDs) {
    // A failed request changes nothing.
    if (!userIDs) return;
    VocenDataBase::initFriendList(*userIDs);
    refreshList();
}

void CommunicatChatViewController::onGetNoticeList(
    const std::optional<std::vector<ChatMessagePtr>>& notices) {
    if (!notices) return;
    for (const auto& notice : *notices)
        if (notice) VocenDataBase::addFriendMsg(notice, VocenDataBase::kAnnouncementFriend);
}

// ---- Kept for callers ----

void CommunicatChatViewController::showAddGroup() {
    if (auto nav = navigationController()) nav->setToolbarHidden(true);
    if (addGroupBanner_) addGroupBanner_->removeFromSuperview();
    const double W = view()->bounds().size.width;
    auto strip = platform::ui::UIImageView::create(platform::ui::imageNamed(kAddGroupStrip));
    strip->setFrame(Rect(0, view()->bounds().size.height - 106, W, 44));
    strip->setUserInteractionEnabled(true);
    auto button = UIButton::buttonWithType(platform::ui::UIButtonType::Custom);
    button->setFrame(Rect(std::floor((W - 100) / 2), 5, 100, 34));
    button->setBackgroundImage(platform::ui::imageNamed(kAddGroupButtonImage),
                               platform::ui::UIControlStateNormal);
    button->setTitle(tpvlib::TpvTextPool::textForKey("ICaddGroup"),
                     platform::ui::UIControlStateNormal);
    std::weak_ptr<CommunicatChatViewController> weak = sharedAs<CommunicatChatViewController>();
    button->addTarget(
        weak,
        [weak](platform::ui::UIControl&) {
            if (auto self = weak.lock()) self->addGroup();
        },
        platform::ui::UIControlEventTouchUpInside);
    strip->addSubview(button);
    view()->addSubview(strip);
    addGroupBanner_ = strip;
    addGroupBannerButton_ = button;
}

void CommunicatChatViewController::manageFriendBtnClicked() {
    if (VocenDataBase::isFriend(friendID))
        deleteFriend(friendID);
    else
        addFriend(friendID);
}

void CommunicatChatViewController::addFriend(const std::string& userId) {
    if (userId.empty()) return;
    VocenProgressHud::showLoading();
    // A request the kit does not send has no answer to wait for.
    if (!vocen::VocenAPI::reqAddFriendWithID(userId)) VocenProgressHud::hideLoading();
}

void CommunicatChatViewController::deleteFriend(const std::string& userId) {
    if (userId.empty()) return;
    VocenProgressHud::showLoading();
    if (!vocen::VocenAPI::reqDeleteFriendWithID(userId)) VocenProgressHud::hideLoading();
}

std::optional<std::string> CommunicatChatViewController::getGroupUserImgUrl(
    const std::string& userId) const {
    const auto id = Value(userId).intValue();
    for (const auto& member : membersList)
        if (member.userID == id) return member.portraitName;
    return std::nullopt;
}

void CommunicatChatViewController::alertViewClickedButtonAtIndex(platform::ui::UIAlertView& alert,
                                                                 int) {
    if (alert.tag() != kRemoveFriendAlertTag) return;
    VocenDataBase::removeFromFriendList(friendID);
    backToMainView();
}

void CommunicatChatViewController::CustomeAlertViewDismiss(
    const std::shared_ptr<CustomeAlertView>&) {
    if (!chatGroupDataModal) return;
    if (chatGroupDataModal->canChat() == 0 || chatGroupDataModal->groupType() == 1)
        initBottomAddGroupView(*view());
}

// ---- Sending ----

void CommunicatChatViewController::sendButtonClicked() {
    if (groupIsDeleted) {
        showGroupIsDeleted();
        return;
    }
    TPV_LOG("sendButtonClicked:sender:%s", userIdText().c_str());
    const std::string text = chatContentTextField_ ? chatContentTextField_->text() : "";
    if (text.empty()) return;
    if (!fieldPutBack_.empty() && fieldUnchanged()) {
        sendPutBack();
        return;
    }
    fieldTyped_.clear();
    fieldPutBack_.clear();
    // A text no packet can carry is not the connection's fault: the member is told, and the
    // text stays in the field to be shortened.
    if (!textFitsOnePacket(text)) {
        banner(tpvlib::TpvTextPool::textForKey(kTextTooLongKey), 0);
        return;
    }
    if (sendTyped(text))
        chatContentTextField_->setText("");
    else
        popSendFailed();
}

bool CommunicatChatViewController::sendTyped(const std::string& text) {
    sendingTyped_ = true;
    const bool sent = sendTextMsg(text);
    sendingTyped_ = false;
    return sent;
}

void CommunicatChatViewController::sendPutBack() {
    // What the member typed himself first, then each text told failed as the message it was:
    // the field reads them in that order. The field shows what is still to go as each goes, so
    // a text failing again meanwhile goes back after them.
    std::string typed = std::exchange(fieldTyped_, std::string());
    std::vector<PutBack> waiting;
    waiting.swap(fieldPutBack_);
    const auto keepFrom = [&](std::size_t from) {
        fieldPutBack_.insert(fieldPutBack_.begin(), waiting.begin() + static_cast<long>(from),
                             waiting.end());
        if (!typed.empty()) fieldTyped_ = typed;
        showField();
    };
    if (!typed.empty() && !textFitsOnePacket(typed)) {
        keepFrom(0);
        banner(tpvlib::TpvTextPool::textForKey(kTextTooLongKey), 0);
        return;
    }
    showField();
    if (!typed.empty()) {
        if (!sendTyped(typed)) {
            keepFrom(0);
            popSendFailed();
            return;
        }
        typed.clear();
    }
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        if (!sendTyped(waiting[i].message->text().value_or(""))) {
            keepFrom(i);
            popSendFailed();
            return;
        }
    }
}

bool CommunicatChatViewController::textFitsOnePacket(const std::string& text) const {
    if (isGroupChat()) return text.size() <= vocen::VocenAPI::maxTextBytesInGroup(groupID);
    if (isPrivateChat()) return text.size() <= vocen::VocenAPI::maxTextBytesToUser(friendID);
    return true;
}

void CommunicatChatViewController::sendBtnClicked() {
    if (groupIsDeleted) {
        showGroupIsDeleted();
        return;
    }
    const std::string text = chatContentTextField_ ? chatContentTextField_->text() : "";
    if (text.empty()) return;
    if (sendTextMsg(text)) chatContentTextField_->setText("");
}

bool CommunicatChatViewController::textFieldShouldReturn(UITextField&) {
    sendButtonClicked();
    return false;
}

bool CommunicatChatViewController::sendTextMsg(const std::string& text) {
    ++index;
    // The text itself stays out of the log: it is the members' conversation.
    TPV_LOG("sendTextMsg:index:%d, sender:%s, length %zu", index, userIdText().c_str(),
            text.size());
    auto& db = datastore::PelmarDBManager::instance();
    if (isGroupChat()) {
        auto m = vocen::VocenAPI::sendTextInGroup(text, groupID);
        if (!m) return false;
        m->setIsRoomMsg(true);
        db.insertChatIntoDB(*m, groupID, 1);
        if (sendingTyped_) noteTyped(m);
        noteSentHere(m);
        VocenDataBase::addGroupMsg(m, groupID);
        refreshMsgList(true);
        ++sendingMessageCount;
        return true;
    }
    if (isPrivateChat()) {
        auto m = vocen::VocenAPI::sendTextToUser(text, friendID);
        if (!m) return false;
        db.insertChatIntoDB(*m, friendID, 1);
        if (sendingTyped_) noteTyped(m);
        noteSentHere(m);
        VocenDataBase::addFriendMsg(m, friendID);
        refreshMsgList(true);
        return true;
    }
    return false;
}

void CommunicatChatViewController::popSendFailed() {
    // The kit refused the text before it went (a message the server refused comes back through
    // onSendMessage instead, and signs nothing in again).
    banner(kSendFailedText, 0);
    iChatInstance::instance()->imRelogin();
}

void CommunicatChatViewController::onSendMessage(const ChatMessagePtr& message, bool result) {
    if (!message) return;
    unanswered_.erase(message->uuid());
    // The answer's place among the messages received tells nothing: the kit hands answers and
    // deliveries on by ways of their own, so one taken after a delivery may come before it.
    if (result) return;
    // Only a message sent from here, shown or on its way to the list (a picture sent while the
    // picker still covers the chat is taken in once the chat shows again); one the kit gave up
    // on before handing it back (its send was refused at once) was never shown, and that refusal
    // is told where it was made.
    // The kit may report on its own copy of the message (a picture's, say): the shown one is
    // the one with its uuid.
    const auto shown =
        std::find_if(allMessages_.begin(), allMessages_.end(), [&](const ChatMessagePtr& m) {
            return m == message || (m && m->uuid() == message->uuid());
        });
    const bool onItsWay = sentHere_.count(message->uuid()) > 0;
    if (shown == allMessages_.end() && !onItsWay) {
        heard_.erase(message->uuid());
        return;
    }
    dropUnsent(shown != allMessages_.end() ? *shown : message, true);
}

void CommunicatChatViewController::dropUnsent(ChatMessagePtr message, bool tell) {
    auto shown = std::find(allMessages_.begin(), allMessages_.end(), message);
    if (shown != allMessages_.end()) allMessages_.erase(shown);
    Heard heard;
    if (auto sent = heard_.find(message->uuid()); sent != heard_.end()) heard = sent->second;
    forgetShown(message);
    unsent_.insert(message->uuid());
    const std::string said = message->text().value_or("");
    if (message->type() == vocen::VocenMessage::kTypeText && typedHere_.count(message->uuid()) &&
        chatContentTextField_ && !said.empty()) {
        // After what the field holds, as the text it was: sent again on its own. Should the
        // server have taken it after all (its answer lost with the connection), the history
        // brings it back: the text then leaves the field again.
        fieldUnchanged();
        fieldPutBack_.push_back({message, heard});
        if (fieldPutBack_.size() > kPutBackKept) {
            // The oldest is no longer told apart: it stays in the field as typed text.
            if (!fieldTyped_.empty()) fieldTyped_ += ' ';
            fieldTyped_ += fieldPutBack_.front().message->text().value_or("");
            fieldPutBack_.erase(fieldPutBack_.begin());
        }
        showField();
    }
    typedHere_.erase(message->uuid());
    refreshMsgList(false);
    keepListOnItsRows();
    if (!tell) return;
    // Only the banner: a connection that went is the bridge's to sign in again, and one the
    // server refused a message on is fine as it is. While the picker still covers the chat or
    // is still sliding away (a picture refused before the picker has gone), the banner would
    // leave with the picker: it waits until the chat is back on screen.
    if (presentedViewController() || appearance() == Appearance::Appearing)
        sendFailedUntold_ = true;
    else
        banner(kSendFailedText, 0);
}

void CommunicatChatViewController::viewDidAppear(bool animated) {
    BaseListViewController::viewDidAppear(animated);
    if (std::exchange(sendFailedUntold_, false)) banner(kSendFailedText, 0);
}

void CommunicatChatViewController::showGroupIsDeleted() {
    platform::ui::UIAlertView::create("温馨提示", "群组已删除", {}, "确定")->show();
}

// ---- Bars ----

void CommunicatChatViewController::successfulAddToGroup() {
    bottomChatView_ = initBottomChatView(*view());
}

std::shared_ptr<UIView> CommunicatChatViewController::initBottomChatView(UIView& parent) {
    // Built once; a later start of the conversation shows the same bar again.
    if (bottomChatView_ && bottomChatView_->superview().get() == &parent) return bottomChatView_;
    if (bottomAddGroupView_) bottomAddGroupView_->removeFromSuperview();
    const double W = parent.bounds().size.width;
    const double H = bottomBarHeight;
    auto bar = UIView::create(Rect(0, parent.bounds().size.height - H, W, H));
    // The bar stays at the bottom edge when the screen's view is sized to its place.
    bar->setAutoresizingMask(platform::ui::UIViewAutoresizingFlexibleTopMargin |
                             platform::ui::UIViewAutoresizingFlexibleWidth);
    bar->setBackgroundColor(barBackground());
    const double buttonY = std::floor((H - 38) / 2 + 2);
    std::weak_ptr<CommunicatChatViewController> weak = sharedAs<CommunicatChatViewController>();
    auto on = [weak](void (CommunicatChatViewController::*action)()) {
        return [weak, action](platform::ui::UIControl&) {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    auto picture = UIButton::buttonWithType(platform::ui::UIButtonType::Custom);
    picture->setFrame(Rect(5, buttonY, 38, 38));
    picture->setImage(platform::ui::imageNamed("communication_bottom_camara_normal.png"),
                      platform::ui::UIControlStateNormal);
    picture->setImage(platform::ui::imageNamed("communication_bottom_camara_highlighted.png"),
                      platform::ui::UIControlStateHighlighted);
    picture->addTarget(weak, on(&CommunicatChatViewController::pictureBtnClicked),
                       platform::ui::UIControlEventTouchUpInside);
    pictureButton_ = picture;
    bar->addSubview(picture);
    const double fieldWidth = std::floor(W - 96);
    const double fieldHeight = 0.7 * H;
    const Rect fieldFrame(5 + 38 + 5, (H - fieldHeight) / 2, fieldWidth, fieldHeight);
    auto field = std::make_shared<UITextField>(fieldFrame);
    field->setDelegate(sharedAs<CommunicatChatViewController>());
    field->setBackgroundColor(UIColor::clear());
    field->setBorderStyle(platform::ui::UITextBorderStyle::RoundedRect);
    field->setReturnKeyType(platform::ui::UIReturnKeyType::Send);
    field->setPlaceholder("请输入信息");
    field->setTextColor(UIColor::white(1.0 / 3.0));
    field->setFont(platform::graphics::Font::systemFont(15));
    field->setContentVerticalAlignment(platform::ui::UIControlContentVerticalAlignment::Center);
    field->layer().setCornerRadius(3);
    if (tpvlib::TpvCommonUtils::currentOSVersion() >= 7)
        field->setTintColor(UIColor::white(1.0 / 3.0));
    // The text starts 8 points in from the field's left edge.
    auto inset = UIView::create(Rect(0, 0, 8, fieldHeight));
    inset->setUserInteractionEnabled(false);
    field->setLeftView(inset);
    field->setLeftViewMode(platform::ui::UITextFieldViewMode::Always);
    if (chatContentTextField_) field->setText(chatContentTextField_->text());
    chatContentTextField_ = field;
    bar->addSubview(field);
    // Hold to talk: in the input field's place while the bar is in voice mode.
    auto talk = UIButton::buttonWithType(platform::ui::UIButtonType::Custom);
    talk->setFrame(fieldFrame);
    talk->setHidden(true);
    talk->setBackgroundImage(platform::ui::imageNamed("communication_bottom_speak_normal.png"),
                             platform::ui::UIControlStateNormal);
    talk->setBackgroundImage(platform::ui::imageNamed("communication_bottom_speak_highlighted.png"),
                             platform::ui::UIControlStateHighlighted);
    talk->setTitle(tpvlib::TpvTextPool::textForKey("communicatHoldTo"),
                   platform::ui::UIControlStateNormal);
    talk->setTitle(tpvlib::TpvTextPool::textForKey("communicateLoosenTheSendingVoice"),
                   platform::ui::UIControlStateHighlighted);
    talk->setTitleColor(UIColor::fromHex("0x333333"), platform::ui::UIControlStateNormal);
    talk->setTitleColor(UIColor::fromHex("0x333333"), platform::ui::UIControlStateHighlighted);
    talk->addTarget(weak, on(&CommunicatChatViewController::voiceButtonDown),
                    platform::ui::UIControlEventTouchDown);
    talk->addTarget(
        weak, on(&CommunicatChatViewController::voiceButtonUp),
        platform::ui::UIControlEventTouchUpInside | platform::ui::UIControlEventTouchUpOutside);
    voiceButton_ = talk;
    bar->addSubview(talk);
    auto toggle = UIButton::buttonWithType(platform::ui::UIButtonType::Custom);
    toggle->setFrame(Rect(5 + 38 + 5 + fieldWidth + 5, buttonY, 38, 38));
    toggle->setImage(platform::ui::imageNamed("communication_bottom_voice_normal.png"),
                     platform::ui::UIControlStateNormal);
    toggle->setImage(platform::ui::imageNamed("communication_bottom_voice_highlighted.png"),
                     platform::ui::UIControlStateHighlighted);
    toggle->addTarget(weak, on(&CommunicatChatViewController::changeMode),
                      platform::ui::UIControlEventTouchUpInside);
    // A long press on the toggle offers the voice changer.
    auto press = std::make_shared<platform::ui::UILongPressGestureRecognizer>(
        weak, [weak](platform::ui::UIGestureRecognizer& g) {
            if (g.state() != platform::ui::UIGestureRecognizerState::Began) return;
            if (auto self = weak.lock()) self->whineOptionClicked();
        });
    toggle->addGestureRecognizer(press);
    changeModeButton_ = toggle;
    bar->addSubview(toggle);
    parent.addSubview(bar);
    return bar;
}

platform::graphics::ImagePtr CommunicatChatViewController::adjustImage(
    double width, double height, const platform::graphics::ImagePtr& big,
    const platform::graphics::ImagePtr& small) {
    platform::graphics::ImageContext canvas(platform::graphics::Size(width, height), false,
                                            big ? big->scale() : 1.0);
    if (!canvas.isValid()) return nullptr;
    auto& gc = canvas.context();
    gc.clearRect(Rect(0, 0, width, height));
    if (big) gc.drawImage(*big, Rect(0, 0, width, height));
    if (small)
        gc.drawImageAtPoint(
            *small, platform::graphics::Point{0.3 * width, (height - small->size().height) / 2});
    return canvas.makeImage();
}

std::shared_ptr<UIView> CommunicatChatViewController::initBottomAddGroupView(UIView& parent) {
    if (bottomAddGroupView_ && bottomAddGroupView_->superview().get() == &parent)
        return bottomAddGroupView_;
    const double W = platform::ui::UIScreen::mainScreen().bounds().size.width;
    const double H = bottomBarHeight;
    auto bar = UIView::create(Rect(0, parent.bounds().size.height - H, W, H));
    bar->setAutoresizingMask(platform::ui::UIViewAutoresizingFlexibleTopMargin |
                             platform::ui::UIViewAutoresizingFlexibleWidth);
    bar->setBackgroundColor(barBackground());
    auto button = UIButton::buttonWithType(platform::ui::UIButtonType::Custom);
    button->setFrame(Rect(0, 0, W, H));
    button->setBackgroundImage(
        adjustImage(W, H, platform::ui::imageNamed(kJoinBarImage),
                    platform::ui::imageNamed(kJoinBarIcon)),
        platform::ui::UIControlStateNormal);
    button->setTitle(std::string("加入群组"), platform::ui::UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), platform::ui::UIControlStateNormal);
    std::weak_ptr<CommunicatChatViewController> weak = sharedAs<CommunicatChatViewController>();
    button->addTarget(
        weak,
        [weak](platform::ui::UIControl&) {
            if (auto self = weak.lock()) self->addGroupButtonClicked();
        },
        platform::ui::UIControlEventTouchUpInside);
    // The picture at its own size, its right edge at the button's middle, beneath the title:
    // the member reads the whole "加入群组" and sees the icon left of it.
    if (auto picture = platform::ui::imageNamed(kJoinBarImage)) {
        auto mark = platform::ui::UIImageView::create(picture);
        const auto size = picture->size();
        mark->setFrame(Rect(W / 2 - size.width, 0, size.width, size.height));
        mark->setUserInteractionEnabled(false);
        button->insertSubview(mark, 0);
    }
    bar->addSubview(button);
    parent.addSubview(bar);
    bottomAddGroupView_ = bar;
    addGroupButton_ = button;
    return bar;
}

// ---- Requests ----

std::string CommunicatChatViewController::serviceURL(const std::string& method) const {
    return platform::Settings::instance().string("chatGroupServiceBaseURL") + "/" +
           kChatGroupService + "/" + method;
}

std::string CommunicatChatViewController::envelopeJSON(const Value& special) const {
    Value body = Value::dictionary();
    const Value& common = AppManager::instance().common();
    if (!common.isNull()) body.set("common", common);
    body.set("special", special);
    return body.toJSON();
}

void CommunicatChatViewController::addGroupButtonClicked() { loadJoinChatGroup(); }

void CommunicatChatViewController::loadJoinChatGroup() {
    if (!chatGroupDataModal) return;
    const std::string url = serviceURL("JoinChatGroup");
    const std::string json = envelopeJSON(Value::dictionary(
        {{"groupId", chatGroupDataModal->groupId()}, {"userIDList", userIdText()}}));
    setupAsyncConnectorForUrl(url, datastore::JOIN_CHAT_GROUP_TY)
        ->post(url, platform::Bytes(json.begin(), json.end()));
}

void CommunicatChatViewController::loadJoinMivra() {
    if (AppManager::instance().isLoginLicall() != std::optional<std::string>("0")) return;
    // The envelope travels as one percent-encoded query value.
    const std::string url =
        serviceURL("SetUserLoginLicall") + "?ReqContent=" +
        platform::strings::percentEscapeComponent(envelopeJSON(Value::dictionary()));
    setupAsyncConnectorForUrl(url, datastore::SET_USER_LOGIN_LICALL_TY)->fetchGets(url);
}

void CommunicatChatViewController::loadSubmitPrivateLetter(std::int32_t type) {
    currentType = datastore::SUBMIT_PRIVATE_LETTER_TY;
    const std::string url = serviceURL("SubmitPrivateLetter");
    const std::string json =
        envelopeJSON(Value::dictionary({{"userId", friendID}, {"type", type}}));
    PrivateLetterReport::send(url, json);
}

void CommunicatChatViewController::connectStarted(const std::string& url,
                                                  std::int32_t contentType) {
    showAsyncLoadingView(tpvlib::TpvTextPool::textForKey("loadingTitle"), true);
    BaseListViewController::connectStarted(url, contentType);
}

void CommunicatChatViewController::connectDone(const platform::Bytes& data, const std::string& url,
                                               std::int32_t contentType) {
    if (contentType == datastore::JOIN_CHAT_GROUP_TY) {
        const std::int32_t result =
            datastore::JSONParser::parserResponseJsonData(data, contentType, MOC, this, url);
        switch (result) {
            case 200:
                banner(tpvlib::TpvTextPool::textForKey("您已申请加入该群组"));
                break;
            case 308:
                banner(tpvlib::TpvTextPool::textForKey("ICchatJoinGroupStep1Msg"));
                break;
            case 309:
                banner(tpvlib::TpvTextPool::textForKey("ICchatJoinGroupStep2Msg"));
                break;
            default:
                banner("错误代码:" + std::to_string(result));
                break;
        }
        connectDoneCloseAsyncLoadingView({}, url, contentType, true);
        return;
    }
    if (contentType == -1) noNeedDisplayEmptyMsg = true;
    BaseListViewController::connectDone(data, url, contentType);
}

void CommunicatChatViewController::connectFailed(const std::optional<platform::URLError>& error,
                                                 const std::string& url, std::int32_t contentType) {
    if (connectionMessageIsEmpty(error))
        connectionErrorMsg = tpvlib::TpvTextPool::textForKey("actionFaildMsg");
    BaseListViewController::connectFailed(error, url, contentType);
    connectDoneCloseAsyncLoadingView({}, url, contentType, true);
}

// ---- Title, keyboard, taps ----

void CommunicatChatViewController::notifierNetworkStatus(const Value& userInfo) {
    if (userInfo.isNull()) return;
    auto status = userInfo["status"].intValue();
    // What the device's network watcher and the group list's requests report says nothing of
    // the chat itself: once the chat has logged in, the title keeps to the chat's own state
    // (its conversation while logged in, connecting while it logs in again, not connected
    // after its login was refused), so a refresh of the group list that failed in an outage
    // the chat never noticed does not call a working chat unconnected.
    const auto bridge = iChatInstance::instance();
    if (bridge->isLoginRefused()) status = iChatInstance::NetworkStatusNotConnected;
    else if (bridge->isReconnecting()) status = iChatInstance::NetworkStatusLoginFailed;
    else if (bridge->isChatLoggedIn()) status = iChatInstance::NetworkStatusChatLoggedIn;
    switch (status) {
        case 0:
            setTitle(kNotConnectedTitle);
            break;
        case 1:
        case 3:
            if (isGroupChat() && chatGroupDataModal)
                conversationTitle_ = chatGroupDataModal->groupName().value_or("");
            setTitle(conversationTitle_);
            break;
        case 2:
        case 4:
            setTitle(kConnectingTitle);
            break;
        default:
            break;
    }
}

bool CommunicatChatViewController::msgListViewCanScrollWithMatchHeight(double keyboardHeight) {
    if (allMessages_.empty() || !tableView) return false;
    double sum = 0;
    for (const auto& cell : tableView->visibleCells())
        if (std::dynamic_pointer_cast<IChatListViewCell>(cell)) sum += cell->frame().size.height;
    return sum > view()->bounds().size.height - keyboardHeight;
}

void CommunicatChatViewController::autoMovekeyBoard(double K, double duration) {
    std::weak_ptr<CommunicatChatViewController> weak = sharedAs<CommunicatChatViewController>();
    // The list ends where the input bar starts: above the keyboard while it is up, so the
    // newest message stands just above the bar however many rows there are (and whatever
    // comes while the keyboard stays), and back down to the bar at the bottom when it goes.
    const double fullHeight =
        view()->bounds().size.height - bottomBarHeight + (listGrown_ ? bottomBarHeight : 0);
    const double listHeight = std::max(0.0, fullHeight - K);
    UIView::animateWithDuration(
        duration,
        [weak, K, listHeight] {
            auto self = weak.lock();
            if (!self) return;
            const double W = self->view()->bounds().size.width;
            const double H = self->view()->bounds().size.height;
            const double barHeight = self->bottomBarHeight;
            for (const auto& bar : {self->bottomChatView_, self->bottomAddGroupView_})
                if (bar) bar->setFrame(Rect(0, H - K - barHeight, W, barHeight));
            self->tableView->setFrame(
                Rect(self->tableView->frame().origin.x, 0, self->tableView->frame().size.width,
                     listHeight));
            self->tableView->setBackgroundColor(UIColor::whiteColor());
        },
        [weak](bool) {
            if (auto self = weak.lock()) self->scrollToLastRow();
        });
}

void CommunicatChatViewController::keyboardShowNotify(const Value& userInfo) {
    keyboardIsShowing = true;
    const Rect end =
        platform::ui::rectFromValue(userInfo[platform::ui::UIKeyboardFrameEndUserInfoKey]);
    // The keyboard covers the screen's view only from its top down to the view's bottom edge,
    // which need not be the screen's (a bar below the view): that much of the view is lost.
    double covered = end.size.height;
    if (view()->window()) {
        const Rect inView = view()->convertRectFromView(end, nullptr);
        covered = std::clamp(view()->bounds().maxY() - inView.minY(), 0.0, end.size.height);
    }
    autoMovekeyBoard(covered,
                     userInfo[platform::ui::UIKeyboardAnimationDurationUserInfoKey].doubleValue());
}

void CommunicatChatViewController::keyboardHideNotify(const Value& userInfo) {
    keyboardIsShowing = false;
    autoMovekeyBoard(0,
                     userInfo[platform::ui::UIKeyboardAnimationDurationUserInfoKey].doubleValue());
}

void CommunicatChatViewController::viewTapped() {
    if (chatContentTextField_) chatContentTextField_->resignFirstResponder();
}

void CommunicatChatViewController::messageListViewTapped() {
    if (chatContentTextField_ && chatContentTextField_->isFirstResponder()) {
        chatContentTextField_->resignFirstResponder();
        return;
    }
    IChatListViewCell::dismissAllPopTipViews();
}

void CommunicatChatViewController::scrollViewWillBeginDragging(platform::ui::UIScrollView& scroll) {
    BaseListViewController::scrollViewWillBeginDragging(scroll);
    contentOffsetY = scroll.contentOffset().y;
}

void CommunicatChatViewController::scrollViewDidScroll(platform::ui::UIScrollView& scroll) {
    BaseListViewController::scrollViewDidScroll(scroll);
    // Dragging the list down by more than a few points puts the keyboard away.
    if (contentOffsetY - scroll.contentOffset().y > 5 && contentOffsetY != 1286 &&
        keyboardIsShowing && chatContentTextField_)
        chatContentTextField_->resignFirstResponder();
}

void CommunicatChatViewController::hideKeyboard() {
    if (chatContentTextField_) chatContentTextField_->resignFirstResponder();
}

void CommunicatChatViewController::openProfile(const std::string& userId,
                                               const std::optional<std::string>&) {
    TPV_LOG("openProfile:sender:%s", userId.c_str());
    pushScreen(std::make_shared<CommunicationPersonalInfoViewController>(
        MOC, nullptr, static_cast<std::int32_t>(Value(userId).intValue()),
        sharedAs<CommunicatChatViewController>(), false));
}

// ---- Table ----

int CommunicatChatViewController::tableViewNumberOfRowsInSection(platform::ui::UITableView&, int) {
    return static_cast<int>(allMessages_.size()) + 1;
}

std::shared_ptr<platform::ui::UITableViewCell>
CommunicatChatViewController::tableViewCellForRowAtIndexPath(
    platform::ui::UITableView& table, const platform::ui::NSIndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (row >= allMessages_.size()) return drawFooterCell();
    const ChatMessagePtr& m = allMessages_[row];
    const std::string identifier = "CellIdentifier_" + std::to_string(indexPath.row);
    std::optional<datastore::UserBaseInfo> sender =
        datastore::PelmarDBManager::instance().getUserInfoFromDB(
            static_cast<std::int32_t>(Value(m->senderID().value_or("")).intValue()));
    auto cell = std::dynamic_pointer_cast<IChatListViewCell>(
        table.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = IChatListViewCell::create(m, identifier, sharedAs<CommunicatChatViewController>(),
                                         m->senderID().value_or(""), indexPath.row, sender);
        cell->setSelectionStyle(platform::ui::UITableViewCellSelectionStyle::None);
        cell->setParentView(view());
        if (m->type() == vocen::VocenMessage::kTypeVoice &&
            datastore::PelmarDBManager::instance().getVoiceMessageListened(*m))
            cell->setPlayedIcon();
    }
    cell->updateUserBaseInfo(sender, m);
    cell->drawChat(m, indexPath.row, rowShowsTime(row));
    return cell;
}

std::optional<double> CommunicatChatViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::UITableView&, const platform::ui::NSIndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (row >= allMessages_.size()) return 50.0;
    const vocen::VocenMessage& m = *allMessages_[row];
    // A text's height does not change; a picture's does once it has come.
    if (m.type() != vocen::VocenMessage::kTypeText)
        return IChatListViewCell::calculateHeightForMsg(m) + 25;
    auto known = textRowHeights_.find(&m);
    if (known != textRowHeights_.end()) return known->second;
    const double height = IChatListViewCell::calculateHeightForMsg(m) + 25;
    textRowHeights_.emplace(&m, height);
    return height;
}

}  // namespace application
