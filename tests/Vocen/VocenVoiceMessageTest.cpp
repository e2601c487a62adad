// Voice messages end to end, on the file audio device and against the stand-in servers and
// portal: recorded, encoded, uploaded in chunks while the recording goes on, sent, received by
// a second member, downloaded, decoded and played; a recording too short or refused as busy;
// an upload whose answer is lost midway and that resumes where the portal says it stopped; and
// the voice changer's presets heard in what is sent.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Vocen/Audio/VocenAQPlayer.h"
#include "Vocen/Audio/VocenAudioHelper.h"
#include "Vocen/Audio/VocenWhineOption.h"
#include "Vocen/Dispatch/VocenEventDispatcher.h"
#include "Vocen/Dispatch/VocenGroupDelegate.h"
#include "Vocen/Dispatch/VocenSingleChatDelegate.h"
#include "Vocen/Local/VocenMLFileHelper.h"
#include "Vocen/Local/VocenMTempData.h"
#include "Vocen/Network/VocenCommand.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/Network/VocenMGroup.h"
#include "Vocen/Network/VocenMHttp.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenMRecorderTask.h"
#include "Vocen/Network/VocenMSingleChat.h"
#include "Vocen/Network/VocenMVoiceTalk.h"
#include "Vocen/Network/VocenMVoiceUploader.h"
#include "Vocen/Network/VocenPacketUtil.h"
#include "Vocen/VocenAPI.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenVoiceObject.h"
#include "VocenSessionFixture.h"
#include "VocenVoiceTestUtil.h"
#include "platform/audio/AmrNbDecoder.h"
#include "platform/foundation/Clock.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/FileAudioDevice.h"
#include "testing/AudioSignals.h"
#include "testing/TemporaryFolder.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInPeerClient.h"
#include "testing/messaging/StandInPortal.h"

namespace vocentest {
namespace {

using platform::audio::AudioSession;
using platform::audio::FileAudioDevice;
using testing_support::Pcm;
using testing_support::TemporaryFolder;
using vocen::VocenAudioHelper;
using vocen::VocenMessage;
using vocen::VocenMVoiceTalk;
using vocen::VocenMVoiceUploader;
namespace cmd = vocen::cmd;

// Hears one-to-one and group events alike (the group interface is the one-to-one one).
class ChatListener : public vocen::VocenGroupDelegate {
  public:
    struct Recording {
        int frames = 0;  // the message's duration / 20 at that call
        std::int32_t size = 0;
        std::int32_t seconds = 0;
    };
    void onStartVoice(const std::shared_ptr<VocenMessage>& m) override {
        heard.push_back("start");
        started = m;
        startDuration = m->voiceObject()->duration();
    }
    void onRecording(const std::shared_ptr<VocenMessage>& m, std::int32_t size,
                     std::int32_t seconds) override {
        heard.push_back("recording " + std::to_string(seconds));
        recordings.push_back({m->voiceObject()->duration() / 20, size, seconds});
    }
    void onRecordError(std::int32_t code) override {
        heard.push_back("error " + std::to_string(code));
    }
    void onStopVoice(const std::shared_ptr<VocenMessage>& m) override {
        heard.push_back(m ? "stop" : "stop without message");
        if (m) stopDuration = m->voiceObject()->duration();
    }
    void onSendMessage(const std::shared_ptr<VocenMessage>& m, bool result) override {
        heard.push_back(result ? "sent" : "not sent");
        sent = m;
    }
    void onReceiveMessage(const std::shared_ptr<VocenMessage>& m) override {
        received.push_back(m);
    }

    std::vector<std::string> heard;
    std::shared_ptr<VocenMessage> started, sent;
    std::int32_t startDuration = 0, stopDuration = 0;
    std::vector<Recording> recordings;
    std::vector<std::shared_ptr<VocenMessage>> received;
};

class VocenVoiceMessageTest : public VocenSessionFixture {
  protected:
    void SetUp() override {
        VocenSessionFixture::SetUp();
        portal.http().keepRequests();
        drive = false;  // the login state machine drives the chain
        userID = kAlice;
        ASSERT_TRUE(portal.isRunning());
        vocen::VocenMHttp::resetDefault();
        vocen::VocenMHttp::setBuiltInServer(portal.baseURL());
        vocen::VocenMSingleChat::resetDefault();
        vocen::VocenMGroup::resetDefault();
        login = vocen::VocenMLogin::sharedInstance();
        vocen::VocenEventDispatcher::resetDefault();
        dispatcher = vocen::VocenEventDispatcher::defaultDispatcher();
        dispatcher->initialize();
        dispatcher->addDelegate(app, vocen::VocenEventDispatcher::kSingleChat);
        vocen::VocenMSingleChat::defalutSc();

        AudioSession::shared().reset();
        VocenAudioHelper::resetDefault();
        VocenMVoiceTalk::resetDefault();
        VocenMVoiceUploader::resetDefault();
        speakerPath = folder / "speaker.wav";
        useMicrophone(testing_support::voicedTone(300, 5.0));
        helper = VocenAudioHelper::defalutHelper();
        helper->initAudioDevice();
        talk = VocenMVoiceTalk::sharedTalk();
    }
    void TearDown() override {
        vocen::VocenAPI::reset();
        VocenMVoiceTalk::resetDefault();
        VocenMVoiceUploader::resetDefault();
        helper.reset();
        VocenAudioHelper::resetDefault();
        AudioSession::shared().reset();
        vocen::VocenMHttp::clear();
        vocen::VocenMHttp::setBuiltInServer("http://127.0.0.1:8001/AppPortlet/");
        vocen::VocenEventDispatcher::resetDefault();
        vocen::VocenMLogin::resetDefault();
        login.reset();
        vocen::VocenMSingleChat::resetDefault();
        vocen::VocenMGroup::resetDefault();
        vocen::VocenMTempData::resetDefault();
        VocenSessionFixture::TearDown();
    }

    void useMicrophone(const Pcm& sound) {
        const std::string path = folder / "microphone.wav";
        ASSERT_TRUE(testing_support::writeWav(path, sound));
        device =
            std::make_shared<FileAudioDevice>(path, speakerPath, FileAudioDevice::FileType::Wav);
        device->setInputLimit(0);
        AudioSession::shared().setDevice(device);
    }

    bool logInAlice() {
        login->loginWithUserID(kAlice);
        if (!pumpUntil([&] { return login->state() == vocen::VocenMLogin::kLoggedIn; }))
            return false;
        vocen::VocenMHttp::defalutHttp()->setServer(portal.baseURL());
        return true;
    }

    // Lets the "microphone" hear up to the given second, and takes what it heard.
    void hearUpTo(double seconds) {
        device->setInputLimit(static_cast<std::size_t>(seconds * 16000));
        ASSERT_TRUE(device->waitForInputStall(10));
        platform::RunLoop::main().runUntilIdle();
    }

    // Starts a recording to Bob and waits until the recorder runs.
    void startTalk(std::shared_ptr<const vocen::VocenWhineOption> option = nullptr) {
        ASSERT_TRUE(talk->startTalkTo(kBob, dispatcher, 1, std::move(option)));
        ASSERT_TRUE(pumpUntil([&] { return helper->isRecording(); }));
    }

    // Ends the recording: the recorder stops half a second later, with what it heard meanwhile.
    void endTalkHearingUpTo(double seconds) {
        ASSERT_TRUE(talk->endTalk());
        advance(0.2);
        hearUpTo(seconds);
        advance(0.3);
        platform::RunLoop::main().runUntilIdle();
        ASSERT_FALSE(helper->isRecording());
    }

    // Moves the clock on, a quarter second at a time, until the condition holds. The clock
    // moves only while the program has nothing to do but wait for it: no upload is under way
    // outside its pauses, and no packet of the session waits for the user server's answer. A
    // request to a stand-in is awaited in real time with the clock standing, so that however
    // slowly the machine serves it, no time-out of the program fires for it and the limit
    // counts only the program's own waits.
    bool advanceUntil(const std::function<bool()>& condition, double limitSeconds = 60) {
        auto& loop = platform::RunLoop::main();
        for (double t = 0; t <= limitSeconds; t += 0.25) {
            if (loop.runUntil(condition, 0.05)) return true;
            if (!loop.runUntil([&] { return condition() || waitsOnlyForTheClock(); }, 60))
                return false;
            if (condition()) return true;
            loop.advance(0.25);
        }
        return condition();
    }

    static bool waitsOnlyForTheClock() {
        const auto uploader = VocenMVoiceUploader::sharedUploader();
        if (uploader->running() && platform::Clock::sleepers() == 0) return false;
        const auto hub = vocen::VocenMFoundation::existingMFd();
        if (!hub) return true;
        for (std::uint32_t answer = 15101; answer <= 15405; ++answer)
            if (vocen::VocenMFoundation::isTracked(static_cast<int>(answer) - 1) &&
                hub->mwFdTimeoutGet(answer))
                return false;
        return true;
    }

    // The 15200 requests the server has read, in order.
    std::vector<standin::StandInShortMessage> sentRequests() const {
        std::vector<standin::StandInShortMessage> out;
        for (const auto& r : userServer.received(cmd::C2U_REQ_SHORT_MSG))
            if (auto request = standin::readShortMessageRequest(r.body)) out.push_back(*request);
        return out;
    }

    static std::string fileText(const std::string& path) { return TemporaryFolder::readFile(path); }

    TemporaryFolder folder;
    std::string speakerPath;
    standin::StandInPortal portal{userServer};
    std::shared_ptr<FileAudioDevice> device;
    std::shared_ptr<vocen::VocenMLogin> login;
    std::shared_ptr<vocen::VocenEventDispatcher> dispatcher;
    std::shared_ptr<ChatListener> app = std::make_shared<ChatListener>();
    std::shared_ptr<VocenAudioHelper> helper;
    std::shared_ptr<VocenMVoiceTalk> talk;
};

TEST_F(VocenVoiceMessageTest, ARecordedVoiceTravelsToAnotherMemberAndPlaysBackWithItsDuration) {
    ASSERT_TRUE(logInAlice());
    userServer.acceptUserKey(kBobKey, kBob);
    standin::StandInPeerClient bob(config);
    ASSERT_TRUE(bob.logIn(userServer.port(), kBobKey));

    startTalk();
    hearUpTo(2.5);  // 125 frames while the button is held
    auto task = talk->currentTask();
    ASSERT_TRUE(task);
    EXPECT_TRUE(task->isWritingToFile());
    ASSERT_TRUE(task->filePath());
    const std::string localFile = *task->filePath();
    EXPECT_EQ(std::filesystem::path(localFile).parent_path().filename(), "voice");
    EXPECT_TRUE(std::filesystem::path(localFile).filename().string().starts_with("send_"));
    // The file began once a second was recorded, with every frame so far (55 frames).
    EXPECT_EQ(app->startDuration, 1100);
    ASSERT_EQ(app->recordings.size(), 1u);
    EXPECT_EQ(app->recordings[0].seconds, 2);
    EXPECT_EQ(app->recordings[0].frames, 100);
    EXPECT_EQ(app->recordings[0].size, 100 * 13);

    endTalkHearingUpTo(2.9);  // the half second after the release is still recorded
    EXPECT_EQ(task->recordedFrames(), 145);
    // The duration is the one set when the second whole second was reached; the frames of the
    // last part second are in the file all the same.
    EXPECT_EQ(app->stopDuration, 2000);

    // The upload ends with the file and the message goes to Bob.
    ASSERT_TRUE(advanceUntil([&] { return !sentRequests().empty() && app->sent; }));
    const std::string local = fileText(localFile);
    EXPECT_EQ(local.size(), 145u * 13u);
    const auto requests = sentRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].peerID, kBob);
    EXPECT_EQ(requests[0].contentType, 6);
    VocenMessage onTheWire;
    ASSERT_TRUE(
        vocen::VocenPacketUtil::unpack(requests[0].content, requests[0].contentType, &onTheWire));
    ASSERT_TRUE(onTheWire.voiceObject());
    EXPECT_EQ(onTheWire.voiceObject()->duration(), 2000);
    const auto fileID = onTheWire.voiceObject()->resID();
    ASSERT_TRUE(fileID);
    EXPECT_EQ(portal.uploadedFile(*fileID), local);
    EXPECT_EQ(app->sent->voiceObject()->resID(), fileID);
    // In chunks of at most 4096 bytes, each at the end of what the portal held.
    std::uint64_t expectedPos = 0;
    for (const auto& chunk : portal.uploadedChunks()) {
        EXPECT_LE(chunk.size, 4096u);
        EXPECT_EQ(chunk.pos, expectedPos);
        expectedPos += chunk.size;
    }
    EXPECT_EQ(expectedPos, local.size());
    EXPECT_EQ(app->heard, (std::vector<std::string>{"start", "recording 2", "stop", "sent"}));

    // Bob's client gets it, and sends it back as his own.
    std::optional<standin::StandInPacket> delivered;
    for (int i = 0; i < 4 && !delivered; ++i) {
        auto packet = bob.readPacket();
        ASSERT_TRUE(packet);
        if (packet->command == cmd::U2C_NOTIFY_SHORT_MSG) delivered = packet;
    }
    ASSERT_TRUE(delivered);
    ASSERT_TRUE(bob.sendShortMessage(kAlice, requests[0].contentType, requests[0].content));
    ASSERT_TRUE(pumpUntil([&] { return !app->received.empty(); }));
    auto incoming = app->received[0];
    ASSERT_TRUE(incoming->voiceObject());
    EXPECT_EQ(incoming->senderID(), kBob);
    EXPECT_EQ(incoming->voiceObject()->duration(), 2000);
    EXPECT_EQ(incoming->voiceObject()->resID(), fileID);

    // Downloaded from the portal, decoded and played.
    vocen::VocenMHttp::DownloadParam download;
    download.FileID = fileID;
    download.path = folder / "received.amr";
    ASSERT_TRUE(vocen::VocenMHttp::defalutHttp()->getFile(&download));
    ASSERT_TRUE(pumpUntil([&] { return postedCount("resp_htp_getfile") > 0; }));
    EXPECT_EQ(fileText(download.path), local);

    auto playback = std::make_shared<RecordingPlaybackListener>();
    helper->startPlay(download.path, playback, nullptr);
    int stops = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        &stops, vocen::VocenAQPlayer::kPlaybackQueueStopped, nullptr,
        [&](const platform::Notification&) { ++stops; });
    EXPECT_TRUE(advanceUntil([&] { return stops > 0; }, 20));
    platform::NotificationCenter::defaultCenter().removeObserver(&stops);
    ASSERT_FALSE(playback->events.empty());
    EXPECT_EQ(playback->events.front().what, "start");
    EXPECT_EQ(playback->events.back().what, "stop");
    // Every frame of the file was played: its last position is the length of what was recorded.
    float lastPosition = 0;
    for (const auto& e : playback->events)
        if (e.what == "playing") lastPosition = e.milliseconds;
    EXPECT_EQ(lastPosition, 2900);
    AudioSession::shared().setDevice(nullptr);
    helper.reset();
    VocenAudioHelper::resetDefault();
    device.reset();
    Pcm played = wavSamples(speakerPath);
    // Every frame sounded: the playback lasts as long as the recording.
    EXPECT_EQ(played.size() * 1000 / 8000, 2900u);
    EXPECT_NEAR(testing_support::dominantFrequency(played, 8000, 100, 1000, 1600), 300, 8);
    EXPECT_GT(testing_support::rms(played, 1600), 1000);
}

TEST_F(VocenVoiceMessageTest, AnUploadWhoseAnswerIsLostResumesWhereThePortalSaysItStopped) {
    useMicrophone(testing_support::voicedTone(300, 20.0));
    ASSERT_TRUE(logInAlice());
    // The second chunk is stored but its answer never comes.
    portal.loseUploadAnswers({2}, /*stored=*/true);
    startTalk();
    hearUpTo(1.2);  // the file begins, and its first chunk goes
    ASSERT_TRUE(advanceUntil([&] { return portal.uploadedChunks().size() == 1; }));
    hearUpTo(16.0);  // 10400 bytes of frames: more than two chunks still to go
    endTalkHearingUpTo(16.0);
    ASSERT_TRUE(advanceUntil([&] { return app->sent != nullptr; }));
    const std::string local = fileText(*talk->currentTask()->filePath());
    const auto fileID = app->sent->voiceObject()->resID();
    ASSERT_TRUE(fileID);
    EXPECT_EQ(portal.uploadedFile(*fileID), local) << "nothing doubled, nothing missing";
    const auto chunks = portal.uploadedChunks();
    ASSERT_GE(chunks.size(), 4u);
    // After the lost answer: a size request, and the next chunk from where the portal stopped.
    const auto requests = portal.http().requests();
    const auto sizeAsks = std::count_if(requests.begin(), requests.end(), [](const auto& r) {
        return r.path.ends_with("/GetFileInfo");
    });
    EXPECT_EQ(sizeAsks, 1);
    EXPECT_EQ(chunks[2].pos, chunks[1].pos + chunks[1].size);
    EXPECT_EQ(chunks[2].fileID, *fileID);
    EXPECT_EQ(app->heard.back(), "sent");
}

TEST_F(VocenVoiceMessageTest, ASizeAnswerWithoutALengthResumesFromTheBeginning) {
    useMicrophone(testing_support::voicedTone(300, 20.0));
    ASSERT_TRUE(logInAlice());
    // The second chunk is stored but its answer never comes, and the size answer names no
    // length: the upload starts again from the beginning under the same file id.
    portal.loseUploadAnswers({2}, /*stored=*/true);
    portal.setAnswer("GetFileInfo", "{}");
    startTalk();
    hearUpTo(1.2);
    ASSERT_TRUE(advanceUntil([&] { return portal.uploadedChunks().size() == 1; }));
    hearUpTo(16.0);
    endTalkHearingUpTo(16.0);
    ASSERT_TRUE(advanceUntil([&] { return app->sent != nullptr; }));
    EXPECT_EQ(app->heard.back(), "sent");
    const auto fileID = app->sent->voiceObject()->resID();
    ASSERT_TRUE(fileID);
    EXPECT_EQ(portal.uploadedFile(*fileID), fileText(*talk->currentTask()->filePath()));
    const auto requests = portal.http().requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const auto& r) { return r.path.ends_with("/GetFileInfo"); }),
              1);
    const auto chunks = portal.uploadedChunks();
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks[2].pos, 0u);
    EXPECT_EQ(chunks[2].fileID, *fileID);
}

TEST_F(VocenVoiceMessageTest, AFirstChunkThatFailsStartsAgainFromTheBeginningWithoutAskingTheSize) {
    ASSERT_TRUE(logInAlice());
    portal.loseUploadAnswers({1}, /*stored=*/false);
    startTalk();
    hearUpTo(1.5);
    endTalkHearingUpTo(1.5);
    ASSERT_TRUE(advanceUntil([&] { return app->sent != nullptr; }));
    const auto chunks = portal.uploadedChunks();
    ASSERT_GE(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].fileID, "");
    EXPECT_EQ(chunks[1].fileID, "");
    EXPECT_EQ(chunks[1].pos, 0u);
    for (const auto& r : portal.http().requests()) EXPECT_FALSE(r.path.ends_with("/GetFileInfo"));
}

TEST_F(VocenVoiceMessageTest, APortalThatNeverAnswersEndsTheUploadAsAFailedSend) {
    ASSERT_TRUE(logInAlice());
    portal.loseUploadAnswers({1, 2, 3, 4, 5, 6}, /*stored=*/false);
    startTalk();
    hearUpTo(1.5);
    endTalkHearingUpTo(1.5);
    ASSERT_TRUE(advanceUntil([&] { return app->sent != nullptr; }));
    EXPECT_EQ(app->heard.back(), "not sent");
    EXPECT_EQ(portal.uploadedChunks().size(), 5u);
    EXPECT_TRUE(sentRequests().empty());
    // The file is kept.
    EXPECT_TRUE(std::filesystem::exists(*talk->currentTask()->filePath()));
}

TEST_F(VocenVoiceMessageTest, LeavingTheForegroundEndsTheRecordingAndSendsWhatTheFileHolds) {
    ASSERT_TRUE(logInAlice());
    auto first = std::make_shared<RecordingPlaybackListener>();
    helper->addMsgToPlayingQueue(
        writeAmrFile(folder / "queued.amr", testing_support::voicedTone(250, 1.0)), first, nullptr);
    startTalk();
    EXPECT_EQ(helper->queuedItemCount(), 1u);
    hearUpTo(1.7);
    session->willResignActive();
    // Recorded after the file was closed: not part of the message.
    hearUpTo(2.0);
    ASSERT_TRUE(advanceUntil([&] { return app->sent != nullptr; }));
    EXPECT_EQ(app->heard.back(), "sent");
    const auto id = app->sent->voiceObject()->resID();
    ASSERT_TRUE(id);
    EXPECT_EQ(portal.uploadedFile(*id)->size(), 85u * 13u);
    ASSERT_EQ(sentRequests().size(), 1u);
    VocenMessage onTheWire;
    ASSERT_TRUE(vocen::VocenPacketUtil::unpack(sentRequests()[0].content, 6, &onTheWire));
    EXPECT_EQ(onTheWire.voiceObject()->duration(), 1100) << "as when the file began";
    advance(0.5);  // the recorder stops half a second after it was asked
    platform::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(helper->isRecording());
    EXPECT_FALSE(helper->queueCanStartPlay()) << "playback waits for the foreground";
    EXPECT_EQ(helper->queuedItemCount(), 1u);
}

TEST_F(VocenVoiceMessageTest, LeavingTheForegroundWaitsForAnUploadStillWaitingItsTurn) {
    ASSERT_TRUE(logInAlice());
    auto uploader = VocenMVoiceUploader::sharedUploader();
    // An upload queued behind the queue's hold: none is under way, one is still to come (it has
    // no file, so it fails as soon as it runs).
    uploader->suspend();
    uploader->newUploadTask(std::make_shared<vocen::VocenMRecorderTask>());
    appActive = false;
    session->willResignActive();
    // Long past the grace period, the session has not closed: it waits for that upload.
    for (int second = 0; second < 5; ++second) {
        advance(1);
        EXPECT_FALSE(platform::RunLoop::main().runUntil(
            [&] { return userServer.peerClosedCount() > 0; }, 0.2))
            << "closed with an upload waiting, " << second + 1 << " s after leaving";
    }
    EXPECT_EQ(login->state(), vocen::VocenMLogin::kLoggedIn);

    // The upload runs (and fails): a second on, the session closes.
    uploader->resume();
    ASSERT_TRUE(advanceUntil([&] { return userServer.peerClosedCount() == 1; }, 5));
    EXPECT_EQ(userServer.peerClosedCount(), 1u);
}

TEST_F(VocenVoiceMessageTest, ThePublicApiRecordsSendsAndPlaysThroughTheVoiceClasses) {
    using vocen::VocenAPI;
    const std::string bob = kBob;
    const std::string tune =
        writeAmrFile(folder / "tune.amr", testing_support::voicedTone(250, 2.0));
    auto listener = std::make_shared<RecordingPlaybackListener>();
    VocenAPI::reset();
    EXPECT_FALSE(VocenAPI::startPlayVoice(tune, listener)) << "no voice classes yet";
    VocenMVoiceTalk::installVoiceServices();
    VocenAPI::initWithAppKey(config.appKey);
    dispatcher->addDelegate(app, vocen::VocenEventDispatcher::kSingleChat);
    EXPECT_FALSE(VocenAPI::startVoiceToUser(bob, 3)) << "not logged in";
    ASSERT_TRUE(logInAlice());

    ASSERT_TRUE(VocenAPI::startVoiceToUser(bob, 3));
    ASSERT_TRUE(pumpUntil([&] { return helper->isRecording(); }));
    EXPECT_EQ(helper->recorder()->LastPitch(), 7);
    EXPECT_EQ(talk->currentTask()->receiverType(), 1);
    hearUpTo(1.5);
    VocenAPI::stopVoice();
    ASSERT_TRUE(advanceUntil([&] { return app->sent != nullptr; }));
    EXPECT_EQ(app->heard, (std::vector<std::string>{"start", "stop", "sent"}));
    EXPECT_EQ(sentRequests().size(), 1u);

    EXPECT_FALSE(VocenAPI::startPlayVoice(std::string(), listener));
    ASSERT_TRUE(VocenAPI::startPlayVoice(tune, listener));
    advance(0.3);
    EXPECT_TRUE(helper->isPlayingFile());
    VocenAPI::stopPlayVoice();
    platform::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(helper->isPlayingFile());
    EXPECT_EQ(listener->count("start"), 1);
    EXPECT_EQ(listener->count("stop"), 0);
}

TEST_F(VocenVoiceMessageTest, ARecordingEndsByItselfAtSixtySecondsAndKeepsItsLastHalfSecond) {
    useMicrophone(testing_support::voicedTone(300, 62.0));
    ASSERT_TRUE(logInAlice());
    startTalk();
    auto task = talk->currentTask();
    hearUpTo(59.9);
    EXPECT_FALSE(task->isStopRecording());
    hearUpTo(60.0);  // the delivery that reaches 3000 frames
    EXPECT_TRUE(task->isStopRecording());
    EXPECT_TRUE(helper->isRecStopping());
    hearUpTo(60.4);  // heard before the recorder stops: still written
    advance(0.5);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(helper->isRecording());
    ASSERT_TRUE(advanceUntil([&] { return app->sent != nullptr; }));
    EXPECT_EQ(app->heard.back(), "sent");
    EXPECT_EQ(std::count(app->heard.begin(), app->heard.end(), "error 0"), 0);
    EXPECT_EQ(task->recordedFrames(), 3020);
    EXPECT_EQ(app->sent->voiceObject()->duration(), 60000);
    EXPECT_EQ(portal.uploadedFile(*app->sent->voiceObject()->resID())->size(), 3020u * 13u);
    ASSERT_EQ(sentRequests().size(), 1u);
    VocenMessage onTheWire;
    ASSERT_TRUE(vocen::VocenPacketUtil::unpack(sentRequests()[0].content, 6, &onTheWire));
    EXPECT_EQ(onTheWire.voiceObject()->duration(), 60000);
}

TEST_F(VocenVoiceMessageTest, AVoiceToAGroupGoesOutAsAGroupMessageAndIsHeardByTheGroupList) {
    const std::string group = "12";
    userServer.setGroupMembers(group, {kAlice, kBob});
    auto groupListener = std::make_shared<ChatListener>();
    dispatcher->addDelegate(groupListener, vocen::VocenEventDispatcher::kGroup);
    vocen::VocenMGroup::defaultGroup();
    ASSERT_TRUE(logInAlice());
    ASSERT_TRUE(talk->startTalkTo(group, dispatcher, 3, nullptr));
    ASSERT_TRUE(pumpUntil([&] { return helper->isRecording(); }));
    hearUpTo(1.5);
    endTalkHearingUpTo(1.5);
    ASSERT_TRUE(advanceUntil([&] { return groupListener->sent != nullptr; }));
    EXPECT_EQ(groupListener->heard, (std::vector<std::string>{"start", "stop", "sent"}));
    EXPECT_TRUE(app->heard.empty()) << "the one-to-one list hears nothing of it";
    EXPECT_TRUE(groupListener->sent->isRoomMsg());
    EXPECT_EQ(groupListener->sent->receiverID(), group);
    EXPECT_TRUE(sentRequests().empty());
    const auto received = userServer.received(cmd::C2U_REQ_GROUP_SENDMSG);
    ASSERT_EQ(received.size(), 1u);
    auto request = standin::readGroupMessageRequest(received[0].body);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->groupID, group);
    EXPECT_EQ(request->contentType, 6);
    VocenMessage onTheWire;
    ASSERT_TRUE(vocen::VocenPacketUtil::unpack(request->content, 6, &onTheWire));
    EXPECT_EQ(onTheWire.voiceObject()->duration(), 1100);
    EXPECT_EQ(onTheWire.voiceObject()->resID(), groupListener->sent->voiceObject()->resID());
}

TEST_F(VocenVoiceMessageTest, TooShortABusyRecorderAndNothingToEnd) {
    ASSERT_TRUE(logInAlice());
    EXPECT_FALSE(talk->endTalk());
    startTalk();
    // Another recording while this one records: refused, and this one's listener hears it.
    EXPECT_FALSE(talk->startTalkTo("1003", dispatcher, 1, nullptr));
    hearUpTo(0.9);
    endTalkHearingUpTo(0.9);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(app->heard, (std::vector<std::string>{"error 1", "error 0", "stop without message"}));
    EXPECT_FALSE(talk->currentTask()->filePath());
    EXPECT_TRUE(portal.uploadedChunks().empty());
    // The next talk may start now.
    startTalk();
    EXPECT_FALSE(talk->currentTask()->isStopRecording());
    ASSERT_TRUE(talk->endTalk());
}

TEST_F(VocenVoiceMessageTest, AVoiceWhoseFileCannotBeMadeEndsAsAFailedSendNotAsTooShort) {
    ASSERT_TRUE(logInAlice());
    // A plain file stands where the member's voice folder belongs: no voice file can be made.
    const auto memberFolder = vocen::VocenMLFileHelper::documentPath("", std::string(kAlice));
    ASSERT_TRUE(memberFolder);
    std::filesystem::create_directories(*memberFolder);
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(
        (std::filesystem::path(*memberFolder) / "voice").string(), "not a folder"));
    startTalk();
    hearUpTo(2.5);
    endTalkHearingUpTo(2.5);
    ASSERT_TRUE(advanceUntil([&] {
        return app->sent != nullptr &&
               std::find(app->heard.begin(), app->heard.end(), "stop") != app->heard.end();
    }));
    const auto& heard = app->heard;
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "start"), 1) << "the first second ended";
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "not sent"), 1);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "error 0"), 0) << "it was not too short";
    EXPECT_EQ(app->sent, app->started);
    EXPECT_TRUE(portal.uploadedChunks().empty());
    EXPECT_TRUE(sentRequests().empty());
}

TEST_F(VocenVoiceMessageTest, AVoiceFileOfTheSameNameLeftFromBeforeHoldsOnlyTheNewVoice) {
    ASSERT_TRUE(logInAlice());
    startTalk();
    // The file is named by the time it begins; the clock stands still until it is moved, so
    // the name is known now. An older file of that name is longer than this voice will be.
    char name[64];
    std::snprintf(name, sizeof name, "send_%f.amr", platform::Clock::now());
    const auto old = vocen::VocenMLFileHelper::documentPath(name, std::string(kAlice),
                                                            std::string("voice"));
    ASSERT_TRUE(old);
    std::filesystem::create_directories(std::filesystem::path(*old).parent_path());
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(*old, std::string(20000, 'J')));
    hearUpTo(1.5);
    endTalkHearingUpTo(1.5);
    ASSERT_TRUE(advanceUntil([&] { return app->sent != nullptr; }));
    ASSERT_EQ(*talk->currentTask()->filePath(), *old);
    const std::string local = fileText(*old);
    EXPECT_LT(local.size(), 20000u) << "the older file's tail stayed behind the new frames";
    EXPECT_EQ(portal.uploadedFile(*app->sent->voiceObject()->resID()), local);
}

TEST_F(VocenVoiceMessageTest, EachVoiceChangerPresetIsHeardInWhatIsSent) {
    useMicrophone(testing_support::voicedTone(300, 8.0));
    ASSERT_TRUE(logInAlice());
    // Preset: expected fundamental of a 300 Hz voice shifted by its semitones.
    struct Case {
        unsigned preset;
        double hz;
    } cases[] = {
        {0, 300.0}, {1, 300.0 * std::pow(2.0, -5 / 12.0)}, {3, 300.0 * std::pow(2.0, 7 / 12.0)}};
    double heardUpTo = 0;
    for (const auto& c : cases) {
        app->sent.reset();
        startTalk(vocen::VocenWhineOption::builtInOption(c.preset));
        heardUpTo += 2.0;
        hearUpTo(heardUpTo);
        endTalkHearingUpTo(heardUpTo);
        ASSERT_TRUE(advanceUntil([&] { return app->sent != nullptr; })) << c.preset;
        const auto id = app->sent->voiceObject()->resID();
        ASSERT_TRUE(id);
        auto stored = portal.uploadedFile(*id);
        ASSERT_TRUE(stored);
        Pcm decoded;
        auto decoder = platform::audio::AmrNbDecoder::create();
        std::int16_t samples[160];
        for (std::size_t at = 0; at + 13 <= stored->size(); at += 13) {
            decoder->decode(reinterpret_cast<const std::uint8_t*>(stored->data()) + at, samples);
            decoded.insert(decoded.end(), samples, samples + 160);
        }
        ASSERT_GT(decoded.size(), 8000u) << c.preset;
        // Searched up to half again above the expected pitch: above that the shifted second
        // harmonic can outweigh the fundamental.
        EXPECT_NEAR(testing_support::dominantFrequency(decoded, 8000, 100, 1.5 * c.hz, 2400), c.hz,
                    c.hz * 0.04)
            << "preset " << c.preset;
    }
}

}  // namespace
}  // namespace vocentest
