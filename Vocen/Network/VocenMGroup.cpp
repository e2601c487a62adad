#include "Vocen/Network/VocenMGroup.h"

#include <mutex>

#include "Vocen/Network/MsgSn.h"
#include "Vocen/Network/MsgUsn.h"
#include "Vocen/Network/SendResultParam.h"
#include "Vocen/Network/VocenCommand.h"
#include "Vocen/Network/VocenGroupPackets.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/VocenLog.h"
#include "platform/foundation/NotificationCenter.h"

namespace vocen {
namespace {

std::mutex gInstanceMutex;
std::shared_ptr<VocenMGroup> gInstance;

}  // namespace

VocenMGroup::VocenMGroup()
    : sendList_(std::make_shared<VocenMSendQueue>(
          this, VocenMSendQueue::Setup{
                    SendResultParam::kTargetGroup, cmd::C2U_REQ_GROUP_SENDMSG, kSendResult,
                    kSendFailed, "group message answer with nothing waiting",
                    [](MsgSn& writer, const VocenMSendQueue::Outgoing& outgoing) {
                        C2U_REQ_GROUP_SENDMSG_T request;
                        request.groupID = outgoing.receiverID;
                        request.contentType = outgoing.contentType;
                        request.content = outgoing.content;
                        request.Sn(writer);
                    }})) {}

std::shared_ptr<VocenMGroup> VocenMGroup::defaultGroup() {
    std::shared_ptr<VocenMGroup> made;
    {
        std::lock_guard lock(gInstanceMutex);
        if (gInstance) return gInstance;
        gInstance.reset(new VocenMGroup());
        made = gInstance;
    }
    setVocenModule(VocenModuleKind::Group, made);
    return made;
}

void VocenMGroup::resetDefault() {
    std::shared_ptr<VocenMGroup> old;
    {
        std::lock_guard lock(gInstanceMutex);
        old = std::move(gInstance);
    }
    if (old && vocenModule(VocenModuleKind::Group) == old)
        setVocenModule(VocenModuleKind::Group, nullptr);
}

int VocenMGroup::sendMessage(std::shared_ptr<VocenMessage> message) {
    return sendList_->send(std::move(message));
}

int VocenMGroup::doSendMessage(const std::shared_ptr<VocenMessage>& message) {
    return sendList_->sendNow(message);
}

void VocenMGroup::messageHandleCenter(int command, std::span<std::uint8_t> packet, int flag) {
    if (flag != 1) return;
    MsgUsn reader;
    if (command == cmd::U2C_RESP_GROUP_SENDMSG) {
        if (reader.Init(packet.data(), static_cast<unsigned>(packet.size()), 1) != 0) return;
        U2C_RESP_GROUP_SENDMSG_T record;
        record.Usn(reader);
        sendList_->answered(record.succeeded());
    } else if (command == cmd::U2C_NOTIFY_GROUP_RECVTMSG) {
        if (reader.Init(packet.data(), static_cast<unsigned>(packet.size()), 1) != 0) return;
        U2C_NOTIFY_GROUP_RECVTMSG_T record;
        record.Usn(reader);
        // A body that ran short holds no whole message: it is not delivered.
        if (record.truncated) {
            vocenLog("group message notice dropped: its body is truncated");
            return;
        }
        platform::NotificationCenter::defaultCenter().post(
            kReceived, this, VocenMFoundation::mwFdConvertParamter(&record));
    }
}

void VocenMGroup::willResignActive() { sendList_->failAllOnKitThread(); }

void VocenMGroup::answersLost() { sendList_->failAllOnKitThread(); }

void VocenMGroup::clear() { sendList_->failAllOnKitThread(); }

}  // namespace vocen
