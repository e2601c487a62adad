#include "Vocen/Network/VocenMSingleChat.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "Vocen/Local/VocenMLFileHelper.h"
#include "Vocen/Local/VocenMTempData.h"
#include "Vocen/Network/MsgSn.h"
#include "Vocen/Network/MsgUsn.h"
#include "Vocen/Network/SendResultParam.h"
#include "Vocen/Network/VocenCommand.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/Network/VocenMiChatNetwork.h"
#include "Vocen/Network/VocenPacketUtil.h"
#include "Vocen/Network/VocenShortMsgPackets.h"
#include "Vocen/VocenLog.h"
#include "Vocen/VocenMessage.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace vocen {
namespace {

constexpr int kShortPacketCapacity = 256;

std::mutex gInstanceMutex;
std::shared_ptr<VocenMSingleChat> gInstance;

std::shared_ptr<VocenMFoundation> hub() { return VocenMFoundation::defaultMFd(); }

}  // namespace

std::shared_ptr<VocenMSingleChat> VocenMSingleChat::defalutSc() {
    std::shared_ptr<VocenMSingleChat> made;
    {
        std::lock_guard lock(gInstanceMutex);
        if (gInstance) return gInstance;
        gInstance.reset(new VocenMSingleChat());
        made = gInstance;
    }
    setVocenModule(VocenModuleKind::SingleChat, made);
    return made;
}

void VocenMSingleChat::resetDefault() {
    std::shared_ptr<VocenMSingleChat> old;
    {
        std::lock_guard lock(gInstanceMutex);
        old = std::move(gInstance);
    }
    if (old && vocenModule(VocenModuleKind::SingleChat) == old)
        setVocenModule(VocenModuleKind::SingleChat, nullptr);
}

VocenMSingleChat::VocenMSingleChat()
    : sendList_(std::make_shared<VocenMSendQueue>(
          this,
          VocenMSendQueue::Setup{SendResultParam::kTargetUser, cmd::C2U_REQ_SHORT_MSG, kSendResult,
                                 kSendFailed, "short message answer with nothing waiting",
                                 [](MsgSn& writer, const VocenMSendQueue::Outgoing& outgoing) {
                                     C2U_REQ_SHORT_MSG_T request;
                                     request.receiverID = outgoing.receiverID;
                                     request.contentType = outgoing.contentType;
                                     request.content = outgoing.content;
                                     request.Sn(writer);
                                 }})) {}

int VocenMSingleChat::sendMessage(std::shared_ptr<VocenMessage> message) {
    return sendList_->send(std::move(message));
}

int VocenMSingleChat::directSendMessage(const std::shared_ptr<VocenMessage>& message) {
    return sendList_->sendNow(message);
}

void VocenMSingleChat::post(const char* name, const void* record) {
    platform::NotificationCenter::defaultCenter().post(
        name, this, VocenMFoundation::mwFdConvertParamter(record));
}

void VocenMSingleChat::messageHandleCenter(int command, std::span<std::uint8_t> packet, int flag) {
    if (flag != 1) return;
    switch (command) {
        case cmd::U2C_RESP_SHORT_MSG:
            handleSendAnswer(packet);
            break;
        case cmd::U2C_NOTIFY_SHORT_MSG: {
            MsgUsn reader;
            if (reader.Init(packet.data(), static_cast<unsigned>(packet.size()), 1) != 0) return;
            U2C_NOTIFY_SHORT_MSG_T record;
            record.Usn(reader);
            // A body that ran short holds no whole message (its content would be padded out
            // with zeros): it is not delivered.
            if (record.truncated) {
                vocenLog("short message notice dropped: its body is truncated");
                return;
            }
            post(kReceived, &record);
            break;
        }
        case cmd::U2C_RESP_CHAT_VOICEBEGIN: {
            MsgUsn reader;
            if (reader.Init(packet.data(), static_cast<unsigned>(packet.size()), 1) != 0) return;
            U2C_RESP_CHAT_VOICEBEGIN_T record;
            record.Usn(reader);
            canVoice_ = true;
            if (!record.succeeded()) {
                post(kVoiceBeginFailed, &record);
            } else if (voiceBegin_) {
                post(kVoiceBegin, &record);
            }
            break;
        }
        default:
            break;
    }
}

void VocenMSingleChat::handleSendAnswer(std::span<std::uint8_t> packet) {
    MsgUsn reader;
    if (reader.Init(packet.data(), static_cast<unsigned>(packet.size()), 1) != 0) return;
    U2C_RESP_SHORT_MSG_T record;
    record.Usn(reader);
    sendList_->answered(record.succeeded());
}

void VocenMSingleChat::setCurrentFriend(std::uint32_t friendId) {
    currentChatid_ = friendId;
    if (auto store = VocenMTempData::defaultTD()) store->initHistoryMsg(friendId);
    voiceBegin_ = false;
    canVoice_ = true;
}

int VocenMSingleChat::beginVoiceChat(const C2U_REQ_CHAT_VOICEBEGIN_T* record) {
    auto foundation = hub();
    if (!foundation->mwFdNetworkGetVocenState()) return VocenMiChatNetwork::kNotReady;
    if (!canVoice_ || voiceBegin_ || !record) return 0;
    MsgSn writer(kShortPacketCapacity);
    record->Sn(writer);
    if (writer.Finish() <= 0) return 0;
    const int result = foundation->mwFdNetworkSend(writer.packet(), record->head.msgID);
    if (result != kSent) return result;
    voiceBegin_ = true;
    canVoice_ = false;
    return kSent;
}

int VocenMSingleChat::sendVoiceData(const C2U_REQ_CHAT_VOICEDATA_T* record) {
    if (!voiceBegin_ || !record) return 0;
    MsgSn writer(kShortPacketCapacity);
    record->Sn(writer);
    if (writer.Finish() <= 0) return 0;
    return hub()->mwFdNetworkSend(writer.packet(), record->head.msgID);
}

int VocenMSingleChat::endVoiceChat(const C2U_REQ_CHAT_VOICEEND_T* record) {
    if (!voiceBegin_ || !record) return 0;
    MsgSn writer(kShortPacketCapacity);
    record->Sn(writer);
    voiceBegin_ = false;
    if (writer.Finish() <= 0) return 0;
    return hub()->mwFdNetworkSend(writer.packet(), record->head.msgID);
}

void VocenMSingleChat::writeSystemMsg(int type, std::uint32_t targetId, std::uint32_t time,
                                      const std::uint8_t* bytes, std::size_t length) {
    if (type < 0 || targetId == 0 || !bytes) return;
    auto store = VocenMTempData::defaultTD();
    if (!store) return;
    auto row = platform::Value::dictionary({
        {VocenMTempData::kUserIdKey, static_cast<std::int64_t>(targetId)},
        {VocenMTempData::kTimeKey, static_cast<double>(time)},
        {VocenMTempData::kTypeKey, static_cast<std::int64_t>(static_cast<std::uint8_t>(type))},
        {VocenMTempData::kReadKey, targetId == currentChatid_},
        {VocenMTempData::kMessageKey, platform::Bytes(bytes, bytes + length)},
    });
    store->saveMsg(row, targetId);
    if (!store->checkIfIsFriend(static_cast<std::int32_t>(targetId)))
        store->addLastChatUser(targetId);
}

std::optional<std::string> VocenMSingleChat::createFile(const std::string& directory,
                                                        const std::string& fileName) {
    if (!VocenMLFileHelper::isPlainName(directory) || !VocenMLFileHelper::isPlainName(fileName))
        return std::nullopt;
    auto folder = VocenMLFileHelper::documentPath("", directory);
    auto path = VocenMLFileHelper::documentPath(fileName, directory);
    if (!folder || !path) return std::nullopt;
    std::error_code error;
    if (std::filesystem::exists(*path, error)) return std::nullopt;
    if (!VocenMLFileHelper::makeDir(*folder)) return std::nullopt;
    // Made only when it is not there yet, even if another writer raced us to it.
    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    return path;
}

void VocenMSingleChat::willResignActive() {
    voiceBegin_ = false;
    canVoice_ = true;
    sendList_->failAllOnKitThread();
}

void VocenMSingleChat::answersLost() { sendList_->failAllOnKitThread(); }

void VocenMSingleChat::didBecomeActive() {
    if (currentChatid_ != 0) setCurrentFriend(currentChatid_);
}

void VocenMSingleChat::clear() {
    currentChatid_ = 0;
    willResignActive();
}

}  // namespace vocen
