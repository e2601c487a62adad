// Voice and picture messages in the chat screen, driven as a member would against the sandbox's
// messaging servers: a voice held, recorded from the file microphone, uploaded and delivered to
// a listening member, sent back by that member, downloaded by a tap, played to the file speaker
// and marked listened; a picture picked from the album, uploaded and delivered, sent back as a
// big picture, downloaded with its percentage and opened in the picture viewer.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppSandboxChatFixture.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicatScrollViewController.h"
#include "Application/Project/Controller/Communication/IChatListViewCell.h"
#include "Application/Project/Controller/Communication/VocenDataBase.h"
#include "Application/Project/Utils/FileUtils.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "Vocen/Audio/VocenAudioHelper.h"
#include "Vocen/Network/VocenMVoiceTalk.h"
#include "Vocen/Network/VocenMVoiceUploader.h"
#include "Vocen/VocenImageObject.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenVoiceObject.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/FileAudioDevice.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "testing/AudioSignals.h"
#include "testing/ScreenShots.h"
#include "testing/TemporaryFolder.h"
#include "testing/UnreadablePictures.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInPeerClient.h"
#include "testing/sandbox/SandboxChatMedia.h"
#include "tests/Vocen/VocenVoiceTestUtil.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using application::CommunicatChatViewController;
using application::IChatListViewCell;
using platform::audio::AudioSession;
using platform::audio::FileAudioDevice;
using platform::ui::Point;
using vocen::VocenMessage;

namespace {

constexpr std::size_t kBytesPerSecond = 16000;  // 8 kHz, 16-bit mono
const std::string kListenerKey = "0123456789abcdef0123456789abcdef";

class CommunicationChatMediaTest : public AppSandboxChatTest {
  protected:
    void SetUp() override {
        AppSandboxChatTest::SetUp();
        AudioSession::shared().reset();
        vocen::VocenAudioHelper::resetDefault();
        vocen::VocenMVoiceTalk::resetDefault();
        vocen::VocenMVoiceUploader::resetDefault();
        const std::string microphone = folder / "microphone.wav";
        ASSERT_TRUE(testing_support::writeWav(microphone, testing_support::voicedTone(300, 5.0)));
        device = std::make_shared<FileAudioDevice>(microphone, folder / "speaker.wav",
                                                   FileAudioDevice::FileType::Wav);
        device->setInputLimit(0);
        AudioSession::shared().setDevice(device);
    }

    void TearDown() override {
        nav.reset();
        vocen::VocenMVoiceTalk::resetDefault();
        vocen::VocenMVoiceUploader::resetDefault();
        AudioSession::shared().setDevice(nullptr);
        vocen::VocenAudioHelper::resetDefault();
        AudioSession::shared().reset();
        device.reset();
        AppSandboxChatTest::TearDown();
    }

    bool logInToChat() {
        application::iChatInstance::instance()->dologin("10001");
        if (!waitFor([] { return application::iChatInstance::instance()->isInChat(); }))
            return false;
        // As at launch: the kit records and plays through the voice classes.
        vocen::VocenMVoiceTalk::installVoiceServices();
        vocen::VocenAudioHelper::defalutHelper()->initAudioDevice();
        return true;
    }

    // A third member who listens in group 501 and can speak there.
    std::unique_ptr<standin::StandInPeerClient> listener() {
        sandbox->userServer().acceptUserKey(kListenerKey, "10003");
        auto peer = std::make_unique<standin::StandInPeerClient>(vocen::vocenConfig());
        if (!peer->logIn(sandbox->userServer().port(), kListenerKey)) return nullptr;
        return peer;
    }

    // The next group message the listener is told of from member 10001.
    static std::optional<standin::StandInGroupMessage> nextFromMember(
        standin::StandInPeerClient& peer) {
        while (auto packet = peer.readPacket(0.05)) {
            if (packet->command != standin::command::kGroupMessageNotify) continue;
            auto m = standin::readGroupMessageNotify(packet->body);
            if (m && m->senderID == "10001") return m;
        }
        return std::nullopt;
    }

    // Moves the clock on in small steps while the kit and the servers work.
    bool advanceUntil(const std::function<bool()>& condition, double limitSeconds = 60) {
        auto& loop = platform::RunLoop::main();
        for (double t = 0; t <= limitSeconds; t += 0.25) {
            if (loop.runUntil(
                    [&] {
                        ui.layout();
                        return condition();
                    },
                    0.05))
                return true;
            loop.advance(0.25);
        }
        return condition();
    }

    // Lets the microphone be heard up to the given second of its file.
    void hearUpTo(double seconds) {
        device->setInputLimit(static_cast<std::size_t>(seconds * kBytesPerSecond));
        ASSERT_TRUE(device->waitForInputStall(10));
        platform::RunLoop::main().runUntilIdle();
    }

    // A finger down on the view, and up again where it went down.
    void pressDown(const std::shared_ptr<platform::ui::UIView>& view) {
        pressed = view->convertPointToView(
            Point{view->bounds().size.width / 2, view->bounds().size.height / 2}, nullptr);
        window()->touchesBeganAt({pressed}, 1);
    }
    void letGo() { window()->touchesEndedAt({pressed}); }

    static std::shared_ptr<IChatListViewCell> rowAt(CommunicatChatViewController& screen, int r) {
        auto table = screen.msgListView();
        auto shown = std::dynamic_pointer_cast<IChatListViewCell>(
            table->cellForRowAtIndexPath(platform::ui::NSIndexPath::indexPathForRow(r, 0)));
        if (shown) return shown;
        return std::dynamic_pointer_cast<IChatListViewCell>(screen.tableViewCellForRowAtIndexPath(
            *table, platform::ui::NSIndexPath::indexPathForRow(r, 0)));
    }

    static int chatCacheRows() {
        auto s = tpvlib::TpvDBConnection::statementWithQuery("select count(*) from chats");
        s->step();
        return s->getInt32(0);
    }

    // A noisy picture, so that its JPEG is well past the kit's small-picture size.
    static platform::graphics::ImagePtr photo(int w, int h) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
        std::uint32_t seed = 12345;
        for (auto& p : pixels) {
            seed = seed * 1103515245u + 12345u;
            p = 0xFF000000u | ((seed >> 8) & 0xFFFFFFu);
        }
        return platform::graphics::Image::create(w, h, std::move(pixels), 1.0,
                                                 platform::graphics::ImageOrientation::Up, true);
    }

    testing_support::TemporaryFolder folder;
    std::shared_ptr<FileAudioDevice> device;
    Point pressed;
};

TEST_F(CommunicationChatMediaTest, AVoiceHeldIsSentHeardBackDownloadedByATapPlayedAndMarked) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup();
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    auto peer = listener();
    ASSERT_TRUE(peer);

    // The toggle turns the input field into the hold-to-talk button.
    ASSERT_TRUE(screen->voiceButton()->isHidden());
    ui.tap(screen->changeModeButton());
    testing::ScreenShots::captureIfRequested("ChatScreen_HoldToTalk");
    EXPECT_FALSE(screen->voiceButton()->isHidden());
    EXPECT_TRUE(screen->chatContentTextField()->isHidden());
    EXPECT_TRUE(ui.isTextVisible(tpvlib::TpvTextPool::textForKey("communicatHoldTo")));
    // Its ends are drawn as its picture draws them: a thin grey outline round a white inside,
    // the corners rounded (the bar shows there), also at the window's scale of 2.
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        auto shot = platform::ui::UIViewRenderer::renderScreen(scale);
        ASSERT_TRUE(shot);
        auto button = screen->voiceButton();
        const platform::ui::Rect r = button->convertRectToView(button->bounds(), nullptr);
        auto px = [&](double x, double y) {
            return shot->pixel(int(x * scale), int(y * scale));
        };
        const auto bar = px(r.minX() - 2, r.midY());
        int outline = 0;
        for (double x = r.minX(); x < r.minX() + 12; x += 1 / scale) {
            const auto p = px(x, r.midY() + 6);  // below the title
            if (p.r < 235) ++outline;
        }
        EXPECT_LE(outline, 2 * scale) << "the left end is smeared";
        const auto corner = px(r.minX() + 1, r.minY() + 0.5);
        EXPECT_NEAR(corner.r, bar.r, 12);
        EXPECT_NEAR(corner.g, bar.g, 12);
        const auto inside = px(r.minX() + 8, r.midY() + 6);
        EXPECT_GT(inside.r, 245);
    }

    // Hold: the microphone overlay animates 1, 2, 3, 0 every 0.2 s while the kit records.
    pressDown(screen->voiceButton());
    EXPECT_TRUE(screen->isRecording);
    EXPECT_FALSE(screen->micView->isHidden());
    std::vector<std::string> frames;
    for (int i = 0; i < 4; ++i) {
        platform::RunLoop::main().advance(0.2);
        frames.push_back(screen->micStepImageName());
    }
    EXPECT_EQ(frames,
              (std::vector<std::string>{"communication_mic_1.png", "communication_mic_2.png",
                                        "communication_mic_3.png", "communication_mic_0.png"}));
    ASSERT_TRUE(waitFor([] { return vocen::VocenAudioHelper::defalutHelper()->isRecording(); }));
    hearUpTo(2.0);
    // The recording shows as the member's own voice row at the end of the list.
    ASSERT_TRUE(waitFor([&] {
        return screen->allMessages().size() == 4 &&
               screen->allMessages().back()->type() == VocenMessage::kTypeVoice;
    }));

    // Let go: the kit records on for 0.8 s.
    letGo();
    platform::RunLoop::main().advance(0.7);
    EXPECT_TRUE(screen->isRecording);
    EXPECT_FALSE(screen->micView->isHidden());
    platform::RunLoop::main().advance(0.1);
    EXPECT_FALSE(screen->isRecording);
    EXPECT_TRUE(screen->micView->isHidden());
    hearUpTo(2.9);
    platform::RunLoop::main().advance(0.5);

    // The other member is told of the voice, uploaded to the portal.
    std::optional<standin::StandInGroupMessage> sent;
    ASSERT_TRUE(advanceUntil([&] {
        if (!sent) sent = nextFromMember(*peer);
        return sent.has_value();
    }));
    EXPECT_EQ(sent->groupID, "501");
    EXPECT_EQ(sent->contentType, 6);
    auto voice = standin::readContent(6, sent->content);
    ASSERT_TRUE(voice);
    ASSERT_TRUE(sandbox->portal().uploadedFile(voice->resID));
    EXPECT_GT(sandbox->portal().uploadedFile(voice->resID)->size(), 13u * 100);

    // The portal holds the file's answer back (the first half goes out) until the test lets
    // it go, so that taps come while the download runs.
    const std::string voiceBytes = *sandbox->portal().uploadedFile(voice->resID);
    sandbox->portal().http().route(
        "POST", "/AppPortlet/GetFile",
        testing::HttpStandInServer::Reply::stalled(
            testing::HttpStandInServer::Reply::Kind::StallMidBody, voiceBytes));
    auto fileRequests = [&] {
        int n = 0;
        for (const auto& r : sandbox->portal().http().requests())
            if (r.path == "/AppPortlet/GetFile") ++n;
        return n;
    };

    // The other member sends it back as his own.
    const auto before = screen->allMessages().size();
    ASSERT_TRUE(peer->sendGroupMessage("501", 6, sent->content));
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == before + 1; }));
    const int row = static_cast<int>(before);
    auto received = screen->allMessages()[row];
    ASSERT_EQ(received->senderID(), std::optional<std::string>("10003"));
    ASSERT_TRUE(received->voiceObject());
    EXPECT_FALSE(received->voiceObject()->resPath());
    auto cell = rowAt(*screen, row);
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->isSelf());

    // The row fetches the voice into Documents/<uuid> as it is shown, with its percentage. A
    // tap meanwhile waits for that download rather than starting one of its own, and a second
    // tap does nothing.
    ASSERT_TRUE(advanceUntil([&] { return fileRequests() == 1; }));
    ASSERT_TRUE(advanceUntil([&] {
        const std::string shown = cell->secbubbleLabel()->text();
        return !shown.empty() && shown.back() == '%';
    }));
    ui.tap(cell->bubbleButton());
    EXPECT_EQ(screen->downloadingCell.count(*received->voiceObject()->resID()), 1u);
    ui.tap(cell->bubbleButton());
    EXPECT_EQ(screen->playingIndex, -1);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(fileRequests(), 1);
    sandbox->portal().http().releaseStalled();
    ASSERT_TRUE(waitFor(
        [&] { return screen->downloadingCell.empty() && received->voiceObject()->resPath(); }));
    EXPECT_EQ(fileRequests(), 1) << "one download of the file";
    const std::string saved = application::FileUtils::pathOfDocumentDir() + "/" +
                              IChatListViewCell::voiceFileName(received->uuid());
    EXPECT_EQ(*received->voiceObject()->resPath(), saved);
    EXPECT_EQ(testing_support::TemporaryFolder::readFile(saved), voiceBytes);

    // The next tap plays it: the row animates 1, 2, 3, 1 and is marked listened.
    cell = rowAt(*screen, row);
    EXPECT_EQ(datastore::PelmarDBManager::instance().getVoiceMessageListened(*received), 0);
    ui.tap(cell->bubbleButton());
    ASSERT_TRUE(waitFor([&] { return screen->playingIndex == row; }));
    EXPECT_EQ(datastore::PelmarDBManager::instance().getVoiceMessageListened(*received), 1);
    EXPECT_TRUE(cell->isPlayed());
    frames.clear();
    for (int i = 0; i < 4; ++i) {
        platform::RunLoop::main().advance(0.2);
        frames.push_back(cell->bubbleVoiceImageName());
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"voice_left1.png", "voice_left2.png",
                                                "voice_left3.png", "voice_left1.png"}));
    // It plays to its end: the row shows its length again and stops animating.
    ASSERT_TRUE(advanceUntil([&] { return screen->playingIndex == -1; }, 20));
    EXPECT_EQ(cell->bubbleVoiceImageName(), "voice_left3.png");
    EXPECT_FALSE(cell->voiceIconTimer());
    EXPECT_EQ(cell->secbubbleLabel()->text(),
              std::to_string(received->voiceObject()->duration() / 1000) + "''");
    EXPECT_GT(device->bytesWritten(), kBytesPerSecond);
}

// A machine without a sound server: the session's silent device records silence at the real
// rate, so a voice held for two seconds is sent as a voice message of silence like any other.
TEST_F(CommunicationChatMediaTest, WithoutASoundServerAHeldVoiceIsSentAsSilence) {
    auto silence = std::make_shared<platform::audio::NullAudioDevice>();
    AudioSession::shared().setDevice(silence);
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup();
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    auto peer = listener();
    ASSERT_TRUE(peer);

    // Moves the clock on and lets the device hand the kit all the silence due by then: what is
    // recorded follows the clock alone, not how soon the audio thread gets to run.
    auto& loop = platform::RunLoop::main();
    auto advanceHeard = [&](double seconds) {
        loop.advance(seconds);
        if (!silence->waitForInputCaughtUp(10)) return false;
        loop.runUntilIdle();
        return true;
    };
    ui.tap(screen->changeModeButton());
    pressDown(screen->voiceButton());
    auto kit = vocen::VocenAudioHelper::defalutHelper();
    ASSERT_TRUE(waitFor([&] { return kit->isRecording(); }));
    // Held 2.05 s: the stop, 1.3 s after the finger lifts, then falls inside one of the
    // device's 0.1 s buffers rather than at the end of one.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(advanceHeard(0.2));
    ASSERT_TRUE(advanceHeard(0.05));
    letGo();
    // The screen records on for 0.8 s after the finger lifts, and the kit, told to stop then,
    // records its last half second: at 3.325 s the screen is done and the kit still records.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(advanceHeard(0.25));
    ASSERT_TRUE(advanceHeard(0.025));
    EXPECT_FALSE(screen->isRecording);
    EXPECT_TRUE(kit->isRecording());
    ASSERT_TRUE(advanceUntil([&] { return !kit->isRecording(); }, 1));
    EXPECT_FALSE(ui.isTextVisible("录音失败。"));

    std::optional<standin::StandInGroupMessage> sent;
    ASSERT_TRUE(advanceUntil([&] {
        if (!sent) sent = nextFromMember(*peer);
        return sent.has_value();
    }));
    EXPECT_EQ(sent->contentType, 6);
    auto voice = standin::readContent(6, sent->content);
    ASSERT_TRUE(voice);
    // Stopped at 3.35 s, the recording holds 33 whole buffers (3.3 s); the message's length is
    // the one set when the third whole second was reached: 150 frames of 20 ms and the rest of
    // that delivery, short of the 160 and more the file holds.
    EXPECT_GE(voice->frames, 150);
    EXPECT_LT(voice->frames, 160);
    ASSERT_TRUE(sandbox->portal().uploadedFile(voice->resID));
    EXPECT_GT(sandbox->portal().uploadedFile(voice->resID)->size(), 100u);
    // The own voice row sits at the end of the list.
    EXPECT_EQ(screen->allMessages().back()->type(), VocenMessage::kTypeVoice);
}

TEST_F(CommunicationChatMediaTest, TappingThePlayingBubbleStopsItAndTheVoiceChangerSetsTheMode) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup();
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));

    // A long press on the toggle offers the six voices; the choice is the next mode.
    ui.longPress(screen->changeModeButton(), 0.6);
    auto sheet = ui.topSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->numberOfButtons(), 7);
    const char* voices[] = {"原声", "圣诞老人", "擎天柱", "海豚音", "娃娃音", "低音炮"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(sheet->buttonTitleAtIndex(i), voices[i]);
    EXPECT_TRUE(screen->voiceButton()->isHidden()) << "the long press does not switch modes";
    ASSERT_TRUE(ui.pressSheetButton("擎天柱"));
    EXPECT_EQ(screen->currentMode, 2);
    EXPECT_FALSE(screen->isTakePic);
    ASSERT_TRUE(ui.longPress(screen->changeModeButton(), 0.6));
    ASSERT_TRUE(ui.pressSheetButton("取消"));
    EXPECT_EQ(screen->currentMode, 2);

    // An own voice with its file on the device plays at a tap and stops at the next.
    const std::string file = folder / "own.amr";
    {
        auto m = std::make_shared<VocenMessage>();
        m->setType(VocenMessage::kTypeVoice);
        m->setSenderID("10001");
        m->setReceiverID("501");
        m->setDate(1797249000);
        auto v = std::make_shared<vocen::VocenVoiceObject>();
        v->setDuration(3000);
        v->setResPath(file);
        m->setMediaObject(v);
        vocentest::writeAmrFile(file, testing_support::voicedTone(300, 3.0));
        application::VocenDataBase::addGroupMsg(m, "501");
        screen->refreshMsgList(true);
    }
    ui.layout();
    const int row = static_cast<int>(screen->allMessages().size()) - 1;
    auto cell = rowAt(*screen, row);
    ASSERT_TRUE(cell && cell->isSelf());
    ui.tap(cell->bubbleButton());
    ASSERT_TRUE(waitFor([&] { return screen->playingIndex == row; }));
    platform::RunLoop::main().advance(0.2);
    EXPECT_EQ(cell->bubbleVoiceImageName(), "voice_right1.png");
    EXPECT_FALSE(
        datastore::PelmarDBManager::instance().getVoiceMessageListened(*screen->allMessages()[row]))
        << "own voices are not marked listened";
    ui.tap(cell->bubbleButton());
    EXPECT_EQ(screen->playingIndex, -1);
    EXPECT_EQ(cell->bubbleVoiceImageName(), "voice_right3.png");
    EXPECT_EQ(cell->secbubbleLabel()->text(), "3''");
    EXPECT_FALSE(cell->voiceIconTimer());
    platform::RunLoop::main().advance(0.4);
    EXPECT_EQ(cell->bubbleVoiceImageName(), "voice_right3.png");

    // A playback error leaves the play icon and no animation.
    ui.tap(cell->bubbleButton());
    ASSERT_TRUE(waitFor([&] { return screen->playingIndex == row; }));
    screen->onError();
    EXPECT_EQ(screen->playingIndex, -1);
    EXPECT_EQ(cell->bubbleVoiceImageName(), "playBtn");
    EXPECT_FALSE(cell->voiceIconTimer());
}

// The member's own voice recorded on a machine without a sound server: a few hundred bytes of
// silence frames, read whole as its playback starts. A tap plays it from its file: the row
// animates while it sounds, and then shows its length again.
TEST_F(CommunicationChatMediaTest, AnOwnVoiceOfSilencePlaysAnimatedAndKeepsItsLength) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup();
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    const std::string file = folder / "own.amr";
    {
        auto m = std::make_shared<VocenMessage>();
        m->setType(VocenMessage::kTypeVoice);
        m->setSenderID("10001");
        m->setReceiverID("501");
        m->setDate(1797249000);
        auto v = std::make_shared<vocen::VocenVoiceObject>();
        v->setDuration(4920);
        v->setResPath(file);
        m->setMediaObject(v);
        vocentest::writeAmrFile(file, testing_support::Pcm(4920 * 8, 0));
        ASSERT_LT(testing_support::TemporaryFolder::readFile(file).size(), 3u * 256u);
        application::VocenDataBase::addGroupMsg(m, "501");
        screen->refreshMsgList(true);
    }
    ui.layout();
    const int row = static_cast<int>(screen->allMessages().size()) - 1;
    auto cell = rowAt(*screen, row);
    ASSERT_TRUE(cell && cell->isSelf());
    EXPECT_EQ(cell->secbubbleLabel()->text(), "4''");

    ui.tap(cell->bubbleButton());
    EXPECT_EQ(screen->playingIndex, row);
    std::vector<std::string> frames;
    for (int i = 0; i < 4; ++i) {
        platform::RunLoop::main().advance(0.2);
        frames.push_back(cell->bubbleVoiceImageName());
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"voice_right1.png", "voice_right2.png",
                                                "voice_right3.png", "voice_right1.png"}));
    testing::ScreenShots::captureIfRequested("ChatScreen_OwnVoicePlaying");
    // While it sounds, its length label counts the seconds played, as for a voice of another
    // member: the drawn label changes as the seconds go, and reads them in order.
    std::vector<std::string> counted;
    std::vector<std::vector<std::uint32_t>> drawings;
    for (int step = 0; step < 60 && screen->playingIndex == row; ++step) {
        ui.layout();
        auto label = rowAt(*screen, row)->secbubbleLabel();
        if (counted.empty() || counted.back() != label->text()) counted.push_back(label->text());
        auto shot = platform::ui::UIViewRenderer::renderScreen(1);
        ASSERT_TRUE(shot);
        const auto r = label->convertRectToView(label->bounds(), nullptr);
        std::vector<std::uint32_t> drawn;
        for (int y = int(r.minY()); y < int(r.maxY()); ++y)
            for (int x = int(r.minX()); x < int(r.maxX()); ++x) {
                const auto p = shot->pixel(x, y);
                drawn.push_back(std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b);
            }
        if (drawings.empty() || drawings.back() != drawn) drawings.push_back(std::move(drawn));
        platform::RunLoop::main().advance(0.2);
        platform::RunLoop::main().runUntil([] { return false; }, 0.01);
    }
    EXPECT_EQ(counted, (std::vector<std::string>{"0''", "1''", "2''", "3''", "4''"}));
    EXPECT_GE(drawings.size(), 4u) << "the drawn count moved " << drawings.size() << " times";
    ASSERT_TRUE(advanceUntil([&] { return screen->playingIndex == -1; }, 20));
    cell = rowAt(*screen, row);
    EXPECT_EQ(cell->secbubbleLabel()->text(), "4''");
    EXPECT_EQ(cell->bubbleVoiceImageName(), "voice_right3.png");
    EXPECT_FALSE(cell->voiceIconTimer());
}

// A chat longer than the screen, scrolled to its newest messages, the member's own voice among
// them and texts of several lines above (messages as the history gives them): a tap plays the
// voice, and while it plays and when it has ended (which reloads the list) every other row stands
// where it stood before the tap.
TEST_F(CommunicationChatMediaTest, TheListStandsStillWhileAnOwnVoicePlaysAndWhenItEnds) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup();
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    std::int32_t date = 1797249000;
    auto add = [&](const std::string& sender, const std::shared_ptr<vocen::VocenMediaObject>& media,
                   const std::string& words) {
        auto m = std::make_shared<VocenMessage>();
        m->setType(media ? VocenMessage::kTypeVoice : VocenMessage::kTypeText);
        m->setSenderID(sender);
        m->setReceiverID("501");
        m->setDate(date += 30);
        // Numbered as the server numbers them, so they show in the order they were sent.
        m->setMsgid(date - 1797249000);
        if (media) m->setMediaObject(media);
        if (!media) m->setText(words);
        application::VocenDataBase::addGroupMsg(m, "501");
    };
    const std::string lines[] = {
        "下周三下午两点在二楼会议室开会，请大家准时参加，带上上个月的报表。",
        "收到，我会提前把资料准备好。",
        "会后还有一个小型的交流活动，欢迎家属一起来，地点在一楼大厅，有茶点。",
        "请问停车的地方在哪里？上次来的时候找了很久，最后停在了对面的商场里。",
    };
    for (int i = 0; i < 12; ++i) add(i % 2 ? "10001" : "10002", nullptr, lines[i % 4]);
    const std::string file = folder / "own.amr";
    auto voice = std::make_shared<vocen::VocenVoiceObject>();
    voice->setDuration(4920);
    voice->setResPath(file);
    vocentest::writeAmrFile(file, testing_support::Pcm(4920 * 8, 0));
    add("10001", voice, "");
    add("10002", nullptr, lines[1]);
    screen->refreshMsgList(true);
    ui.settle(1);
    auto table = screen->msgListView();
    const int row = static_cast<int>(screen->allMessages().size()) - 2;
    auto cell = rowAt(*screen, row);
    ASSERT_TRUE(cell && cell->isSelf());
    ASSERT_EQ(table->cellForRowAtIndexPath(platform::ui::NSIndexPath::indexPathForRow(row, 0)),
              cell)
        << "the voice is on screen";
    ASSERT_GT(table->contentOffset().y, 0) << "the chat is longer than the screen";

    // The lines of the screen that the list covers, and those of the voice's row.
    const auto list = table->convertRectToView(table->bounds(), nullptr);
    const auto voiceRow = cell->convertRectToView(cell->bounds(), nullptr);
    ASSERT_GT(voiceRow.minY(), list.minY());
    ASSERT_LT(voiceRow.maxY(), list.maxY());
    auto linesMoved = [&](const platform::graphics::Image& before,
                          const platform::graphics::Image& after) {
        std::vector<int> moved;
        const int width = before.pixelWidth();
        for (int y = static_cast<int>(list.minY()); y < static_cast<int>(list.maxY()); ++y) {
            if (y >= static_cast<int>(voiceRow.minY()) && y < static_cast<int>(voiceRow.maxY()))
                continue;
            if (!std::equal(before.pixels() + std::ptrdiff_t(y) * width,
                            before.pixels() + std::ptrdiff_t(y + 1) * width,
                            after.pixels() + std::ptrdiff_t(y) * width))
                moved.push_back(y);
        }
        return moved;
    };
    auto before = platform::ui::UIViewRenderer::renderScreen(1);
    ASSERT_TRUE(before);
    testing::ScreenShots::captureIfRequested("ChatScreen_LongChatBeforeVoice");

    ui.tap(cell->bubbleButton());
    EXPECT_EQ(screen->playingIndex, row);
    platform::RunLoop::main().advance(0.2);
    ui.layout();
    auto playing = platform::ui::UIViewRenderer::renderScreen(1);
    ASSERT_TRUE(playing);
    EXPECT_EQ(linesMoved(*before, *playing), std::vector<int>{});

    ASSERT_TRUE(advanceUntil([&] { return screen->playingIndex == -1; }, 20));
    ui.layout();
    testing::ScreenShots::captureIfRequested("ChatScreen_LongChatAfterVoice");
    auto ended = platform::ui::UIViewRenderer::renderScreen(1);
    ASSERT_TRUE(ended);
    EXPECT_EQ(linesMoved(*before, *ended), std::vector<int>{});
    // The voice's own row is back where it was, too.
    cell = rowAt(*screen, row);
    EXPECT_EQ(cell->convertRectToView(cell->bounds(), nullptr), voiceRow);
}

TEST_F(CommunicationChatMediaTest, APictureFromTheAlbumIsSentAndABigPictureIsDownloadedAndOpened) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup();
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    auto peer = listener();
    ASSERT_TRUE(peer);
    const int cachedBefore = chatCacheRows();
    const std::size_t photosBefore = sandbox->portal().uploadedPhotos().size();

    // No camera here: "take a photo" opens the album.
    ui.tap(screen->pictureButton());
    auto sheet = ui.topSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), tpvlib::TpvTextPool::textForKey("takePhotoTitle"));
    EXPECT_EQ(sheet->buttonTitleAtIndex(1),
              tpvlib::TpvTextPool::textForKey("chooseExistingPhotoTitle"));
    ASSERT_TRUE(ui.pressSheetButton(0));
    auto picker = std::dynamic_pointer_cast<platform::ui::UIImagePickerController>(
        screen->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), platform::ui::UIImagePickerControllerSourceType::PhotoLibrary);
    EXPECT_TRUE(screen->isTakePic);
    const auto picked = photo(320, 240);
    picker->pick(picked);
    ui.settle(0.5);
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_FALSE(screen->isTakePic);
    ASSERT_TRUE(waitFor([&] {
        return screen->allMessages().size() == 4 &&
               screen->allMessages().back()->type() == VocenMessage::kTypeBigImage;
    }));

    // Uploaded to the portal and told to the other member; not written to the chat cache.
    std::optional<standin::StandInGroupMessage> sent;
    ASSERT_TRUE(advanceUntil([&] {
        if (!sent) sent = nextFromMember(*peer);
        return sent.has_value();
    }));
    EXPECT_EQ(sent->contentType, 3);
    auto content = standin::readContent(3, sent->content);
    ASSERT_TRUE(content);
    EXPECT_EQ(sandbox->portal().uploadedPhotos().size(), photosBefore + 1);
    // At the portal's address, under a random id of its own.
    const std::string photoPrefix = sandbox->portal().baseURL() + "GetPhoto?id=";
    EXPECT_EQ(content->url.rfind(photoPrefix, 0), 0u) << content->url;
    EXPECT_EQ(content->url.size(), photoPrefix.size() + 32) << content->url;
    EXPECT_EQ(chatCacheRows(), cachedBefore);

    // The other member sends it back: a big picture without a file on the device.
    ASSERT_TRUE(peer->sendGroupMessage("501", 3, sent->content));
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 5; }));
    auto received = screen->allMessages()[4];
    ASSERT_EQ(received->type(), VocenMessage::kTypeBigImage);
    auto cell = rowAt(*screen, 4);
    ASSERT_TRUE(cell);
    auto photoRequests = [&] {
        int n = 0;
        for (const auto& r : sandbox->portal().http().requests())
            if (r.path.find("GetPhoto") != std::string::npos) ++n;
        return n;
    };
    const int requestsBefore = photoRequests();

    // A tap downloads it (a second tap meanwhile does nothing), shows the percentage on the
    // row, and opens the viewer when it is here. The portal sends the picture in eight pieces,
    // so that the download is seen under way.
    const auto photos = sandbox->portal().uploadedPhotos();
    ASSERT_FALSE(photos.empty());
    sandbox->portal().setPhotoPace(std::max<std::size_t>(1, photos.back().size() / 8),
                                   std::chrono::milliseconds(40));
    ui.tap(cell->bubbleButton());
    EXPECT_EQ(screen->downloadingCell.count(content->url), 1u);
    ui.tap(cell->bubbleButton());
    // The percentages the row showed on the way, as drawn.
    std::vector<int> shownPercents;
    ASSERT_TRUE(waitFor([&] {
        const std::string text = cell->secbubbleLabel()->text();
        if (text.size() > 1 && text.back() == '%' &&
            (shownPercents.empty() || std::to_string(shownPercents.back()) + "%" != text) &&
            ui.isTextVisible(text))
            shownPercents.push_back(std::atoi(text.c_str()));
        return std::dynamic_pointer_cast<application::CommunicatScrollViewController>(
                   nav->topViewController()) != nullptr;
    }));
    sandbox->portal().setPhotoPace(0, std::chrono::milliseconds(0));
    ASSERT_FALSE(shownPercents.empty()) << "no percentage was seen on the row";
    EXPECT_TRUE(std::is_sorted(shownPercents.begin(), shownPercents.end()));
    EXPECT_GT(shownPercents.front(), 0);
    EXPECT_LT(shownPercents.front(), 100);
    EXPECT_EQ(photoRequests(), requestsBefore + 1);
    EXPECT_TRUE(screen->downloadingCell.empty());
    auto viewer = std::dynamic_pointer_cast<application::CommunicatScrollViewController>(
        nav->topViewController());
    ui.layout();
    ASSERT_TRUE(viewer->imageView() && viewer->imageView()->image());
    EXPECT_EQ(viewer->imageView()->image()->pixelWidth(), picked->pixelWidth());
    const std::string local = CommunicatChatViewController::bigPictureLocalPath(*received);
    EXPECT_TRUE(std::filesystem::exists(local));
    EXPECT_EQ(std::filesystem::path(local).parent_path().string(),
              application::FileUtils::pathOfDocumentDir());

    // Back in the chat, the picture opens again from the device.
    nav->popViewControllerAnimated(false);
    ui.settle(0.5);
    cell = rowAt(*screen, 4);
    ui.tap(cell->bubbleButton());
    ui.settle(0.5);
    EXPECT_TRUE(std::dynamic_pointer_cast<application::CommunicatScrollViewController>(
        nav->topViewController()));
    EXPECT_EQ(photoRequests(), requestsBefore + 1);
}

// A big picture whose download fails is no longer "downloading": the next tap asks the portal
// again instead of being turned away until the chat is reopened.
// A chosen file that holds no picture that can be read is told with the failure banner, and
// nothing else happens: no picture is sent or uploaded, no row is added, and the chat stays
// signed in as it was (no relogin, as a refused send would bring).
TEST_F(CommunicationChatMediaTest,
       AnUnreadableFileChosenFromTheAlbumShowsTheFailureBannerAndSendsNothing) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup();
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    const auto files = testing::writeUnreadablePictures(folder.path());
    ASSERT_EQ(files.size(), 3u);
    std::string chosen;
    platform::ui::UIImagePickerController::setChooser(
        [&](const std::shared_ptr<platform::ui::UIImagePickerController>& p) {
            testing::chooseFile(p, chosen);
        });
    struct ChooserGone {
        ~ChooserGone() { platform::ui::UIImagePickerController::setChooser(nullptr); }
    } chooserGone;
    auto& users = sandbox->userServer();
    const std::size_t logins = users.count(standin::command::kUserLogin);
    const std::size_t sends = users.count(standin::command::kGroupMessage);
    const std::size_t photos = sandbox->portal().uploadedPhotos().size();
    const int cached = chatCacheRows();
    const std::string failure = tpvlib::TpvTextPool::textForKey("loadImageFailedMsg");
    ASSERT_FALSE(failure.empty());

    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        chosen = file.path;
        ui.tap(screen->pictureButton());
        ASSERT_TRUE(
            ui.pressSheetButton(tpvlib::TpvTextPool::textForKey("chooseExistingPhotoTitle")));
        ui.settle(0.5);
        EXPECT_EQ(bannerText(), failure);
        EXPECT_FALSE(screen->presentedViewController());
        EXPECT_FALSE(screen->isTakePic);
        // Time for a send, an upload or a relogin to have shown.
        advanceUntil([] { return false; }, 3);
        EXPECT_EQ(screen->allMessages().size(), 3u);
        EXPECT_EQ(users.count(standin::command::kGroupMessage), sends) << "nothing sent";
        EXPECT_EQ(users.count(standin::command::kUserLogin), logins) << "no new login";
        EXPECT_EQ(sandbox->portal().uploadedPhotos().size(), photos);
        EXPECT_EQ(chatCacheRows(), cached);
        EXPECT_TRUE(application::iChatInstance::instance()->isInChat());
        ASSERT_TRUE(advanceUntil([&] { return bannerText().empty(); }, 20));
    }
}

TEST_F(CommunicationChatMediaTest, ABigPictureWhoseDownloadFailedIsAskedForAgainAtTheNextTap) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup();
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    auto peer = listener();
    ASSERT_TRUE(peer);

    // The portal holds no photo 999: it answers 404.
    const std::string url = sandbox->portal().baseURL() + "GetPhoto?id=999";
    const auto thumb = platform::graphics::ImageIO::encodeJPEG(*photo(40, 30), 0.8);
    ASSERT_TRUE(thumb);
    ASSERT_TRUE(
        peer->sendGroupMessage("501", 3, standin::bigImageContent(url, *thumb)));
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 4; }));
    ASSERT_EQ(screen->allMessages()[3]->type(), VocenMessage::kTypeBigImage);
    auto photoRequests = [&] {
        int n = 0;
        for (const auto& r : sandbox->portal().http().requests())
            if (r.path.find("GetPhoto") != std::string::npos) ++n;
        return n;
    };
    const int before = photoRequests();

    for (int attempt = 1; attempt <= 2; ++attempt) {
        auto cell = rowAt(*screen, 3);
        ASSERT_TRUE(cell);
        ui.tap(cell->bubbleButton());
        EXPECT_EQ(screen->downloadingCell.count(url), 1u) << attempt;
        ASSERT_TRUE(waitFor([&] { return screen->downloadingCell.empty(); })) << attempt;
        EXPECT_EQ(photoRequests(), before + attempt);
        EXPECT_FALSE(std::dynamic_pointer_cast<application::CommunicatScrollViewController>(
            nav->topViewController()));
    }
}

TEST_F(CommunicationChatMediaTest,
       TheSandboxPurchasingGroupHasAVoiceThatPlaysAndAPictureThatOpens) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(502, "东方贸易采购");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    auto voice = screen->allMessages()[1];
    auto picture = screen->allMessages()[2];
    ASSERT_EQ(voice->type(), VocenMessage::kTypeVoice);
    ASSERT_EQ(picture->type(), VocenMessage::kTypeBigImage);
    EXPECT_EQ(voice->voiceObject()->duration(), testing::SandboxChatMedia::kVoiceFrames * 20);
    ui.layout();
    testing::ScreenShots::captureIfRequested("ChatScreen_VoiceAndPicture");

    ASSERT_TRUE(waitFor([&] { return voice->voiceObject()->resPath().has_value(); }));
    ui.tap(rowAt(*screen, 1)->bubbleButton());
    ASSERT_TRUE(waitFor([&] { return screen->playingIndex == 1; }));
    EXPECT_EQ(datastore::PelmarDBManager::instance().getVoiceMessageListened(*voice), 1);
    ASSERT_TRUE(advanceUntil([&] { return screen->playingIndex == -1; }, 10));

    ui.tap(rowAt(*screen, 2)->bubbleButton());
    ASSERT_TRUE(waitFor([&] {
        return std::dynamic_pointer_cast<application::CommunicatScrollViewController>(
                   nav->topViewController()) != nullptr;
    }));
    auto viewer = std::dynamic_pointer_cast<application::CommunicatScrollViewController>(
        nav->topViewController());
    ui.layout();
    ASSERT_TRUE(viewer->imageView() && viewer->imageView()->image());
    EXPECT_EQ(viewer->imageView()->image()->pixelWidth(), testing::SandboxChatMedia::kPictureWidth);
}

// Leaving the foreground quiets the voice from the start of the process: a voice playing before
// the member ever recorded one stops when the application goes to the background.
TEST_F(CommunicationChatMediaTest, AVoicePlayingStopsWhenTheAppGoesToTheBackground) {
    auto& app = platform::ui::UIApplication::sharedApplication();
    app.becomeActive();
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(502, "东方贸易采购");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    auto voice = screen->allMessages()[1];
    ASSERT_EQ(voice->type(), VocenMessage::kTypeVoice);
    ASSERT_TRUE(waitFor([&] { return voice->voiceObject()->resPath().has_value(); }));
    ui.tap(rowAt(*screen, 1)->bubbleButton());
    ASSERT_TRUE(waitFor([&] { return screen->playingIndex == 1; }));
    auto helper = vocen::VocenAudioHelper::defalutHelper();
    ASSERT_TRUE(helper->isPlayingFile());
    // A little of the voice is heard.
    ASSERT_TRUE(waitFor([&] { return device->bytesWritten() > 0; }));

    app.resignActive();
    app.enterBackground();
    platform::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(helper->isPlayingFile()) << "playback is suspended";
    const std::size_t heard = device->bytesWritten();
    platform::RunLoop::main().advance(1.0);
    platform::RunLoop::main().runUntil([] { return false; }, 0.3);
    EXPECT_EQ(device->bytesWritten(), heard) << "nothing more reaches the speaker";
    EXPECT_LT(heard, kBytesPerSecond * 2) << "the two-second voice did not play to its end";
}

// The unplayed mark of a voice row, as drawn: whether the middle of where the mark stands is its
// red.
bool unplayedMarkDrawn(IChatListViewCell& cell) {
    // The mark stands in the content view at the numbers of the length label's frame.
    const platform::ui::Rect l = cell.secbubbleLabel()->frame();
    const platform::ui::Rect mark = cell.contentView()->convertRectToView(
        platform::ui::Rect(l.maxX() + 35, l.origin.y + 14, 14, 15), nullptr);
    auto shot = platform::ui::UIViewRenderer::renderScreen(1.0);
    if (!shot) return false;
    const auto p =
        shot->pixel(static_cast<int>(mark.origin.x + 7), static_cast<int>(mark.origin.y + 7));
    return p.r > 150 && p.g < 110 && p.b < 110;
}

// Listened to once, a voice shows no unplayed mark when its chat is opened again, neither in the
// row nor on the screen.
TEST_F(CommunicationChatMediaTest, AListenedVoiceShowsNoUnplayedMarkWhenTheChatIsOpenedAgain) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(502, "东方贸易采购");
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    auto voice = screen->allMessages()[1];
    ASSERT_EQ(voice->type(), VocenMessage::kTypeVoice);
    ASSERT_TRUE(waitFor([&] { return voice->voiceObject()->resPath().has_value(); }));
    ui.layout();
    auto row = rowAt(*screen, 1);
    ASSERT_TRUE(row && !row->isSelf());
    EXPECT_EQ(row->isListenImage()->superview(), row->contentView());
    EXPECT_TRUE(unplayedMarkDrawn(*row)) << "unheard: the mark is seen";

    ui.tap(row->bubbleButton());
    ASSERT_TRUE(waitFor([&] { return screen->playingIndex == 1; }));
    ASSERT_TRUE(advanceUntil([&] { return screen->playingIndex == -1; }, 10));
    ASSERT_EQ(datastore::PelmarDBManager::instance().getVoiceMessageListened(*voice), 1);
    EXPECT_FALSE(rowAt(*screen, 1)->isListenImage()->superview());

    nav->popViewControllerAnimated(false);
    ui.settle(0.5);
    screen.reset();
    auto again = openGroup(502, "东方贸易采购");
    ASSERT_TRUE(waitFor([&] { return again->allMessages().size() == 3; }));
    ui.settle(0.5);
    row = rowAt(*again, 1);
    ASSERT_TRUE(row);
    ASSERT_EQ(row->msg()->type(), VocenMessage::kTypeVoice);
    EXPECT_TRUE(row->isPlayed());
    EXPECT_FALSE(row->isListenImage()->superview());
    EXPECT_FALSE(unplayedMarkDrawn(*row)) << "heard: no mark on the screen";
    testing::ScreenShots::captureIfRequested("ChatScreen_ListenedVoiceReopened");
    // Laid out again, it stays without.
    again->msgListView()->reloadData();
    ui.layout();
    EXPECT_FALSE(rowAt(*again, 1)->isListenImage()->superview());
}

// A row laid out for another message takes that message's listened state: from the chat store,
// or from the row having been told the voice was played.
TEST_F(CommunicationChatMediaTest, ARowShownForAnotherVoiceTakesThatVoicesListenedState) {
    auto voiceFrom = [](const std::string& sender, std::int64_t date, const std::string& id) {
        auto m = std::make_shared<VocenMessage>();
        m->setType(VocenMessage::kTypeVoice);
        m->setSenderID(sender);
        m->setReceiverID("501");
        m->setDate(date);
        auto v = std::make_shared<vocen::VocenVoiceObject>();
        v->setDuration(3000);
        v->setResID(id);
        v->setResPath("/nonexistent/" + id + ".amr");
        m->setMediaObject(v);
        datastore::PelmarDBManager::instance().insertChatIntoDB(*m, std::string("501"), 0);
        return m;
    };
    auto heard = voiceFrom("10002", 1797249000, "heard");
    auto fresh = voiceFrom("10002", 1797249060, "fresh");
    auto other = voiceFrom("10002", 1797249120, "other");
    datastore::PelmarDBManager::instance().setVoiceMessageListened(*heard);
    ASSERT_EQ(datastore::PelmarDBManager::instance().getVoiceMessageListened(*heard), 1);
    ASSERT_EQ(datastore::PelmarDBManager::instance().getVoiceMessageListened(*fresh), 0);

    auto cell = IChatListViewCell::create(heard, "CellIdentifier_0", {}, "10002", 0, std::nullopt);
    cell->setFrame(platform::ui::Rect(0, 0, 320, 85));
    cell->contentView()->setFrame(platform::ui::Rect(0, 0, 320, 85));
    struct Step {
        std::shared_ptr<VocenMessage> message;
        bool markPlayed;  // the screen tells the row the voice was played, after the layout
        bool markShown;   // after the layout (and the telling)
    };
    const Step steps[] = {
        {heard, false, false},                         // listened in the store
        {fresh, false, true},                          // another voice: its own state, unheard
        {heard, false, false},                         // the mark goes again
        {fresh, true, false},                          // played on this row
        {heard, false, false}, {fresh, false, false},  // back to the voice played here
        {other, false, true},
    };
    int i = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(i++);
        cell->updateUserBaseInfo(std::nullopt, step.message);
        cell->drawChat(step.message, 0, false);
        if (step.markPlayed) cell->setPlayedIcon();
        EXPECT_EQ(cell->isListenImage()->superview() != nullptr, step.markShown);
        EXPECT_EQ(cell->isPlayed(), !step.markShown);
    }
}

TEST_F(CommunicationChatMediaTest, ACameraTakesTheSmallPictureThatOpensAtOnceAndCancelsEndTheFlow) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup();
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));

    // A cancelled sheet and a cancelled picker both end the picture flow.
    ui.tap(screen->pictureButton());
    ASSERT_TRUE(ui.pressSheetButton(tpvlib::TpvTextPool::textForKey("cancelTitle")));
    EXPECT_FALSE(screen->isTakePic);
    EXPECT_FALSE(screen->presentedViewController());
    ui.tap(screen->pictureButton());
    ASSERT_TRUE(ui.pressSheetButton(1));
    auto picker = std::dynamic_pointer_cast<platform::ui::UIImagePickerController>(
        screen->presentedViewController());
    ASSERT_TRUE(picker);
    picker->cancel();
    ui.settle(0.5);
    EXPECT_FALSE(screen->isTakePic);
    EXPECT_FALSE(screen->presentedViewController());

    // With a camera, "take a photo" opens it; a small picture travels whole (type 1).
    platform::ui::UIImagePickerController::setCameraAvailable(true);
    ui.tap(screen->pictureButton());
    ASSERT_TRUE(ui.pressSheetButton(0));
    picker = std::dynamic_pointer_cast<platform::ui::UIImagePickerController>(
        screen->presentedViewController());
    platform::ui::UIImagePickerController::setCameraAvailable(false);
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), platform::ui::UIImagePickerControllerSourceType::Camera);
    // A green card with see-through corners, as an icon saved from elsewhere has.
    std::vector<std::uint8_t> card(40 * 30 * 4);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool corner = std::min(x, 39 - x) + std::min(y, 29 - y) < 8;
            std::uint8_t* p = &card[(std::size_t(y) * 40 + x) * 4];
            p[0] = 30, p[1] = 120, p[2] = 60, p[3] = corner ? 0 : 255;
        }
    }
    picker->pick(platform::graphics::Image::fromRGBA(40, 30, card.data()));
    ui.settle(0.5);
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 4; }));
    ASSERT_EQ(screen->allMessages().back()->type(), VocenMessage::kTypeImage);
    const std::size_t photos = sandbox->portal().uploadedPhotos().size();
    ui.tap(rowAt(*screen, 3)->bubbleButton());
    auto viewer = std::dynamic_pointer_cast<application::CommunicatScrollViewController>(
        nav->topViewController());
    ASSERT_TRUE(viewer) << "a small picture opens at once";
    ui.layout();
    ASSERT_TRUE(viewer->imageView()->image());
    EXPECT_EQ(viewer->imageView()->image()->pixelWidth(), 40);
    EXPECT_EQ(sandbox->portal().uploadedPhotos().size(), photos);
    // The picture as it travelled: its see-through corners white, not black.
    const auto shown = viewer->imageView()->image();
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{39, 0}, std::pair{0, 29}, std::pair{39, 29}}) {
        const auto p = shown->pixel(x, y);
        EXPECT_TRUE(p.a == 0 || (p.r > 220 && p.g > 220 && p.b > 220))
            << x << "," << y << " " << int(p.r) << " " << int(p.g) << " " << int(p.b) << " " << int(p.a);
    }
    const auto middle = shown->pixel(20, 15);
    EXPECT_LT(middle.r, 80);
    EXPECT_GT(middle.g, 90);
    testing::ScreenShots::captureIfRequested("ChatScreen_SmallPictureViewer");
    nav->popViewControllerAnimated(false);
    ui.settle(0.5);
    testing::ScreenShots::captureIfRequested("ChatScreen_SmallPictureSent");
}

TEST_F(CommunicationChatMediaTest, ADeletedGroupTakesNeitherVoiceNorPictures) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup();
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    screen->groupIsDeleted = 1;
    ui.tap(screen->pictureButton());
    EXPECT_FALSE(ui.topSheet());
    ASSERT_TRUE(ui.topAlert());
    EXPECT_EQ(ui.topAlert()->message(), "群组已删除");
    ASSERT_TRUE(ui.pressAlertButton(0));
    ui.tap(screen->changeModeButton());
    pressDown(screen->voiceButton());
    letGo();
    EXPECT_FALSE(screen->isRecording);
    EXPECT_TRUE(screen->micView->isHidden());
    ASSERT_TRUE(ui.topAlert());
    EXPECT_EQ(ui.topAlert()->message(), "群组已删除");
}

TEST_F(CommunicationChatMediaTest, DownloadedFilesStayInDocumentsWhateverTheMessageCarries) {
    const std::string documents = application::FileUtils::pathOfDocumentDir();
    // A voice: the row's name for the message, so either finds what the other saved.
    VocenMessage voice;
    voice.setType(VocenMessage::kTypeVoice);
    EXPECT_EQ(CommunicatChatViewController::getVoiceCachePath(voice),
              IChatListViewCell::getVoiceCachePath(voice));
    EXPECT_EQ(CommunicatChatViewController::getVoiceCachePath(voice),
              documents + "/" + voice.uuid());

    // A big picture: named after its address, which cannot leave the folder.
    struct Case {
        std::string url;
        std::string name;  // empty: the digest of the flattened address
    };
    const std::vector<Case> cases = {
        {"http://127.0.0.1:8080/AppPortlet/GetPhoto?id=3",
         "http___127_0_0_1_8080_AppPortlet_GetPhoto?id=3"},
        {"../../Library/Preferences/secret", "______Library_Preferences_secret"},
        {"http://peer/" + std::string(300, 'x'), ""},
        {"", voice.uuid()},  // no address: the message's own name
    };
    for (const auto& c : cases) {
        VocenMessage picture;
        picture.setType(VocenMessage::kTypeBigImage);
        auto object = std::make_shared<vocen::VocenImageObject>();
        object->setResURL(c.url);
        picture.setMediaObject(object);
        const std::string path = CommunicatChatViewController::bigPictureLocalPath(picture);
        EXPECT_EQ(std::filesystem::path(path).parent_path().string(), documents) << c.url;
        const std::string name = std::filesystem::path(path).filename().string();
        if (c.url.empty())
            EXPECT_EQ(name, picture.uuid());
        else if (c.name.empty())
            EXPECT_EQ(name.size(), 64u) << c.url;
        else
            EXPECT_EQ(name, c.name);
    }
}


// What the member sent stays in the group: a voice and a picture, sent from the chat, come back
// as the portal's history gives them when the chat is opened anew, with their files on the
// portal.
TEST_F(CommunicationChatMediaTest, AVoiceAndAPictureSentComeBackWhenTheChatIsOpenedAgain) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup();
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    auto peer = listener();
    ASSERT_TRUE(peer);

    // A voice held for two seconds.
    ui.tap(screen->changeModeButton());
    pressDown(screen->voiceButton());
    ASSERT_TRUE(waitFor([] { return vocen::VocenAudioHelper::defalutHelper()->isRecording(); }));
    hearUpTo(2.0);
    letGo();
    platform::RunLoop::main().advance(0.8);
    hearUpTo(2.9);
    std::optional<standin::StandInGroupMessage> voiceSent;
    ASSERT_TRUE(advanceUntil([&] {
        if (!voiceSent) voiceSent = nextFromMember(*peer);
        return voiceSent.has_value();
    }));
    auto voiceContent = standin::readContent(6, voiceSent->content);
    ASSERT_TRUE(voiceContent);

    // A picture from the album.
    ui.tap(screen->pictureButton());
    ASSERT_TRUE(ui.pressSheetButton(1));
    auto picker = std::dynamic_pointer_cast<platform::ui::UIImagePickerController>(
        screen->presentedViewController());
    ASSERT_TRUE(picker);
    const auto picked = photo(320, 240);
    picker->pick(picked);
    ui.settle(0.5);
    std::optional<standin::StandInGroupMessage> pictureSent;
    ASSERT_TRUE(advanceUntil([&] {
        if (!pictureSent) pictureSent = nextFromMember(*peer);
        return pictureSent.has_value();
    }));
    auto pictureContent = standin::readContent(3, pictureSent->content);
    ASSERT_TRUE(pictureContent);

    // The chat left and opened again: a new screen, filled from the portal.
    nav->popViewControllerAnimated(false);
    ui.settle(0.5);
    auto reopened = openGroup();
    ASSERT_TRUE(waitFor([&] { return reopened->allMessages().size() == 5; }));
    auto voice = reopened->allMessages()[3];
    auto picture = reopened->allMessages()[4];
    ASSERT_EQ(voice->type(), VocenMessage::kTypeVoice);
    ASSERT_EQ(picture->type(), VocenMessage::kTypeBigImage);
    EXPECT_EQ(voice->senderID(), std::optional<std::string>("10001"));
    EXPECT_EQ(picture->senderID(), std::optional<std::string>("10001"));
    ASSERT_TRUE(voice->voiceObject());
    EXPECT_EQ(voice->voiceObject()->resID(), std::optional<std::string>(voiceContent->resID));
    EXPECT_EQ(voice->voiceObject()->duration(), voiceContent->frames * 20);
    ASSERT_TRUE(picture->imageObject());
    EXPECT_EQ(picture->imageObject()->resURL(), std::optional<std::string>(pictureContent->url));
    ASSERT_TRUE(picture->imageObject()->thumbData());
    EXPECT_GT(picture->imageObject()->thumbData()->size(), 100u);

    // The voice comes down from the portal as its row is shown: the bytes uploaded.
    ASSERT_TRUE(waitFor([&] { return voice->voiceObject()->resPath().has_value(); }));
    EXPECT_EQ(testing_support::TemporaryFolder::readFile(*voice->voiceObject()->resPath()),
              *sandbox->portal().uploadedFile(voiceContent->resID));
    ui.layout();
    auto voiceRow = rowAt(*reopened, 3);
    ASSERT_TRUE(voiceRow && voiceRow->isSelf());
    EXPECT_EQ(voiceRow->secbubbleLabel()->text(), IChatListViewCell::voiceLengthText(*voice));
    testing::ScreenShots::captureIfRequested("ChatScreen_VoiceAndPictureReopened");

    // The picture's row shows its thumbnail, and a tap opens the big picture from the portal.
    auto pictureRow = rowAt(*reopened, 4);
    ASSERT_TRUE(pictureRow && pictureRow->isSelf());
    ASSERT_TRUE(IChatListViewCell::pictureOf(*picture));
    ui.tap(pictureRow->bubbleButton());
    ASSERT_TRUE(waitFor([&] {
        return std::dynamic_pointer_cast<application::CommunicatScrollViewController>(
                   nav->topViewController()) != nullptr;
    }));
    auto viewer = std::dynamic_pointer_cast<application::CommunicatScrollViewController>(
        nav->topViewController());
    ui.layout();
    ASSERT_TRUE(viewer->imageView() && viewer->imageView()->image());
    EXPECT_EQ(viewer->imageView()->image()->pixelWidth(), picked->pixelWidth());
}

// Every text shown stays on screen when a voice is recorded, while it records and once it is
// sent: the older ones a pull brought, the newest the chat opened with, and those said and
// answered since.
TEST_F(CommunicationChatMediaTest, TextsShownStayWhileAVoiceIsRecordedAndAfterItIsSent) {
    // Another member said 25 things in the purchasing group before the member connected.
    auto peer = listener();
    ASSERT_TRUE(peer);
    sandbox->userServer().setDeliveryTime(1797240000);
    std::vector<std::string> said = {"本月的采购单已经提交。"};  // then a voice and a picture
    for (int i = 1; i <= 25; ++i) {
        said.push_back("第" + std::to_string(i) + "句");
        ASSERT_TRUE(peer->sendGroupMessage("502", 0, standin::textContent(said.back())));
    }
    ASSERT_TRUE(waitFor([&] { return sandbox->userServer().history().size() == 25; }));
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup(502, "东方贸易采购");
    auto texts = [&] {
        std::vector<std::string> out;
        for (const auto& m : screen->allMessages())
            if (m->type() == VocenMessage::kTypeText) out.push_back(m->text().value_or("?"));
        return out;
    };
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 20; }));
    // A pull brings the older ones.
    ui.pullDown(screen->msgListView(), 80);
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 28; }));
    ASSERT_EQ(texts(), said);

    // A text said, heard by the other member and answered; the servers' clock is the device's.
    sandbox->userServer().setDeliveryTime(static_cast<std::uint32_t>(platform::Clock::now()));
    ASSERT_TRUE(ui.typeText(screen->chatContentTextField(), "我晚点到。"));
    ASSERT_TRUE(ui.pressReturn());
    std::optional<standin::StandInGroupMessage> heard;
    ASSERT_TRUE(advanceUntil([&] {
        if (!heard) heard = nextFromMember(*peer);
        return heard.has_value();
    }));
    ASSERT_TRUE(peer->sendGroupMessage("502", 0, standin::textContent("好的，等你。")));
    said.push_back("我晚点到。");
    said.push_back("好的，等你。");
    ASSERT_TRUE(waitFor([&] { return texts() == said; }));
    ui.dismissKeyboard();
    ui.settle(0.5);

    ui.tap(screen->changeModeButton());
    pressDown(screen->voiceButton());
    ASSERT_TRUE(waitFor([] { return vocen::VocenAudioHelper::defalutHelper()->isRecording(); }));
    hearUpTo(2.0);
    ASSERT_TRUE(advanceUntil([&] {
        return !screen->allMessages().empty() &&
               screen->allMessages().back()->type() == VocenMessage::kTypeVoice;
    }, 5));
    ui.layout();
    // While it records: every text (and the sample voice and picture), then the voice being
    // recorded.
    EXPECT_EQ(texts(), said);
    EXPECT_EQ(screen->allMessages().size(), said.size() + 3);
    EXPECT_TRUE(ui.isTextVisible("我晚点到。"));
    EXPECT_TRUE(ui.isTextVisible("好的，等你。"));
    testing::ScreenShots::captureIfRequested("ChatScreen_RecordingKeepsTheTexts");

    letGo();
    platform::RunLoop::main().advance(0.8);
    hearUpTo(2.9);
    std::optional<standin::StandInGroupMessage> sent;
    ASSERT_TRUE(advanceUntil([&] {
        if (!sent) sent = nextFromMember(*peer);
        return sent.has_value();
    }));
    ui.settle(0.5);
    EXPECT_EQ(texts(), said);
    ASSERT_EQ(screen->allMessages().size(), said.size() + 3);
    EXPECT_EQ(screen->allMessages().back()->type(), VocenMessage::kTypeVoice);
    EXPECT_TRUE(ui.isTextVisible("好的，等你。"));
}

// Coloured pixels (the picture's, not the white list or a grey bubble) inside the rectangle.
int colouredPixels(const platform::graphics::ImagePtr& shot, const platform::ui::Rect& r) {
    int n = 0;
    for (int y = std::max(0, static_cast<int>(r.origin.y)); y < static_cast<int>(r.maxY()); ++y)
        for (int x = std::max(0, static_cast<int>(r.origin.x)); x < static_cast<int>(r.maxX());
             ++x) {
            const auto p = shot->pixel(x, y);
            const int hi = std::max({p.r, p.g, p.b}), lo = std::min({p.r, p.g, p.b});
            if (hi - lo > 60) ++n;
        }
    return n;
}

// A picture sent after another was opened in the viewer shows in its bubble at once, as the
// first one did.
TEST_F(CommunicationChatMediaTest, APictureSentAfterTheViewerWasUsedShowsAtOnce) {
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup();
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    const auto sendPicture = [&](std::uint8_t red) {
        ui.tap(screen->pictureButton());
        ASSERT_TRUE(ui.pressSheetButton(1));
        auto picker = std::dynamic_pointer_cast<platform::ui::UIImagePickerController>(
            screen->presentedViewController());
        ASSERT_TRUE(picker);
        // A small picture of one colour travels whole (type 1).
        std::vector<std::uint8_t> card(60 * 60 * 4);
        for (std::size_t i = 0; i < card.size(); i += 4)
            card[i] = red, card[i + 1] = 40, card[i + 2] = 200, card[i + 3] = 255;
        picker->pick(platform::graphics::Image::fromRGBA(60, 60, card.data()));
        ui.settle(0.5);
    };
    // The picture in the bubble of row r, as drawn.
    const auto drawnPicture = [&](int r) {
        auto cell = std::dynamic_pointer_cast<IChatListViewCell>(
            screen->msgListView()->cellForRowAtIndexPath(
                platform::ui::NSIndexPath::indexPathForRow(r, 0)));
        if (!cell || cell->bubbleImage()->isHidden()) return 0;
        const auto rect =
            cell->bubbleImage()->convertRectToView(cell->bubbleImage()->bounds(), nullptr);
        return colouredPixels(platform::ui::UIViewRenderer::renderScreen(1.0), rect);
    };

    sendPicture(40);
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 4; }));
    ui.settle(0.5);
    EXPECT_GT(drawnPicture(3), 400);
    // Opened in the viewer, and back.
    ui.tap(rowAt(*screen, 3)->bubbleButton());
    ASSERT_TRUE(std::dynamic_pointer_cast<application::CommunicatScrollViewController>(
        nav->topViewController()));
    ui.settle(0.5);
    nav->popViewControllerAnimated(false);
    ui.settle(0.5);
    platform::RunLoop::main().runUntilIdle();

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto before = screen->allMessages().size();
        sendPicture(static_cast<std::uint8_t>(90 + 60 * i));
        ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == before + 1; }));
        ui.settle(0.5);
        testing::ScreenShots::captureIfRequested("ChatScreen_PictureAfterViewer");
        EXPECT_GT(drawnPicture(static_cast<int>(before)), 400) << "drawn in its bubble";
        EXPECT_GT(drawnPicture(3), 400) << "the first one still";
    }
}

// The chat opened again shows the member's last picture or text as the history gives it (dated
// by the server, within minutes of the device's clock). Sent once more, a picture of the same
// sender and group or the same text is a new message: it shows at once, drawn in its bubble,
// not taken for the one the history gave.
TEST_F(CommunicationChatMediaTest, AnOwnPictureOrTextSentSoonAfterOneTheHistoryGaveShowsAtOnce) {
    struct Case {
        const char* name;
        bool picture;
    } cases[] = {{"picture", true}, {"text", false}};
    ASSERT_TRUE(logInToChat());
    std::size_t accepted = sandbox->userServer().history().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = openGroup();
        ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() >= 3; }));
        ui.settle(0.5);
        const auto send = [&](std::uint8_t red) {
            if (!c.picture) {
                ASSERT_TRUE(ui.typeText(screen->chatContentTextField(), "好的"));
                ASSERT_TRUE(ui.pressReturn());
                ui.dismissKeyboard();
                return;
            }
            ui.tap(screen->pictureButton());
            ASSERT_TRUE(ui.pressSheetButton(1));
            auto picker = std::dynamic_pointer_cast<platform::ui::UIImagePickerController>(
                screen->presentedViewController());
            ASSERT_TRUE(picker);
            std::vector<std::uint8_t> card(60 * 60 * 4);
            for (std::size_t i = 0; i < card.size(); i += 4)
                card[i] = red, card[i + 1] = 40, card[i + 2] = 200, card[i + 3] = 255;
            picker->pick(platform::graphics::Image::fromRGBA(60, 60, card.data()));
        };
        send(40);
        // The servers took it in (a text is answered by lina too).
        ASSERT_TRUE(waitFor([&] { return sandbox->userServer().history().size() > accepted; }));
        // Lina's answer reached this screen: it is in the history the chat gets when opened
        // again, and not still on its way then, to come after the history as a live message
        // (which carries no server number).
        const auto linasAnswer = [](const std::shared_ptr<VocenMessage>& m) {
            return m->senderID() == std::optional<std::string>("10002") &&
                   m->text() == std::optional<std::string>("收到：好的");
        };
        if (!c.picture) {
            ASSERT_TRUE(waitFor([&] {
                return std::any_of(screen->allMessages().begin(), screen->allMessages().end(),
                                   linasAnswer);
            }));
        }
        ui.settle(0.5);

        // Back, and the chat opened again: the history gives the member's message.
        nav->popViewControllerAnimated(false);
        ui.settle(0.5);
        screen = openGroup();
        const auto own = [&](const std::shared_ptr<VocenMessage>& m) {
            return m->senderID() == std::optional<std::string>("10001") &&
                   m->type() == (c.picture ? VocenMessage::kTypeImage : VocenMessage::kTypeText);
        };
        const auto ownShown = [&] {
            return std::count_if(screen->allMessages().begin(), screen->allMessages().end(), own);
        };
        ASSERT_TRUE(waitFor([&] { return ownShown() == 1; }));
        ui.settle(0.5);
        ASSERT_NE(screen->allMessages().back()->msgid(), 0);
        accepted = sandbox->userServer().history().size();

        send(150);
        ASSERT_TRUE(waitFor([&] { return ownShown() == 2; }));
        ASSERT_TRUE(waitFor([&] { return sandbox->userServer().history().size() > accepted; }));
        accepted = sandbox->userServer().history().size();
        ui.settle(0.5);
        testing::ScreenShots::captureIfRequested(std::string("ChatScreen_SentAgain_") + c.name);
        // The new one, as the member sees it: the last own row, drawn.
        int last = -1;
        for (std::size_t i = 0; i < screen->allMessages().size(); ++i)
            if (own(screen->allMessages()[i])) last = static_cast<int>(i);
        ASSERT_GE(last, 0);
        EXPECT_EQ(screen->allMessages()[static_cast<std::size_t>(last)]->msgid(), 0);
        screen->msgListView()->scrollToRowAtIndexPath(
            platform::ui::NSIndexPath::indexPathForRow(last, 0),
            platform::ui::UITableViewScrollPosition::Bottom, false);
        ui.layout();
        auto cell = rowAt(*screen, last);
        ASSERT_TRUE(cell);
        auto shown = c.picture ? std::static_pointer_cast<platform::ui::UIView>(cell->bubbleImage())
                               : cell->popView();
        const auto rect = shown->convertRectToView(shown->bounds(), nullptr);
        EXPECT_GT(colouredPixels(platform::ui::UIViewRenderer::renderScreen(1.0), rect),
                  c.picture ? 400 : 100)
            << "drawn in its bubble";
        nav->popViewControllerAnimated(false);
        ui.settle(0.5);
    }
}

// The sandbox keeping what it is given on a disk of its own, which a test fills: the portal
// refuses every chunk of a voice, and the kit's upload gives up after its retries.
class VoiceRefusedOnAFullDiskTest : public CommunicationChatMediaTest,
                                    public ::testing::WithParamInterface<bool> {
  protected:
    VoiceRefusedOnAFullDiskTest() { sandboxState = std::filesystem::path(state.path()); }
    testing_support::TemporaryFolder state;
};

// A voice whose upload failed for good is told with the failed-send banner within a second of
// the kit giving it up, whether the member is still in its chat (its bubble leaves) or has
// left the chat meanwhile (the banner shows over the screen he is on). The case in the chat
// guards the older road, the chat screen hearing the failure itself: it holds without the
// bridge telling the failures of chats that were left, which only the case after leaving needs.
TEST_P(VoiceRefusedOnAFullDiskTest, IsToldWithinASecondOfItsUploadFailing) {
    const bool leaves = GetParam();
    const std::string sendFailed = CommunicatChatViewController::kSendFailedText;
    ASSERT_TRUE(logInToChat());
    auto screen = openGroup();
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 3; }));
    // When the kit gives the upload up (the clock's time then).
    std::optional<double> givenUp;
    int token = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        &token, vocen::VocenMVoiceUploader::kUploadVoiceFailed, nullptr,
        [&](const platform::Notification&) {
            if (!givenUp) givenUp = platform::Clock::now();
        });

    sandbox->setStateDiskFull(true);
    ui.tap(screen->changeModeButton());
    pressDown(screen->voiceButton());
    ASSERT_TRUE(waitFor([] { return vocen::VocenAudioHelper::defalutHelper()->isRecording(); }));
    hearUpTo(2.0);
    letGo();
    platform::RunLoop::main().advance(0.8);
    hearUpTo(2.9);
    ASSERT_TRUE(waitFor([&] { return screen->allMessages().size() == 4; }));
    EXPECT_EQ(screen->allMessages().back()->type(), VocenMessage::kTypeVoice);
    if (leaves) {
        nav->popViewControllerAnimated(false);
        ui.settle(0.5);
        ASSERT_NE(nav->topViewController(), screen);
    }

    ASSERT_TRUE(advanceUntil([&] { return givenUp.has_value(); }, 60));
    platform::NotificationCenter::defaultCenter().removeObserver(&token);
    // Told at once: nothing the clock brings is waited for.
    platform::RunLoop::main().runUntil(
        [&] {
            ui.layout();
            return bannerText() == sendFailed;
        },
        10);
    advanceUntil([&] { return bannerText() == sendFailed; }, 1);
    EXPECT_EQ(bannerText(), sendFailed);
    EXPECT_LE(platform::Clock::now() - *givenUp, 1.0);
    EXPECT_TRUE(ui.isTextVisible(sendFailed));
    if (!leaves) {
        EXPECT_EQ(screen->allMessages().size(), 3u);
    }
    // No voice reached the group.
    for (const auto& m : sandbox->userServer().history()) {
        EXPECT_FALSE(m.senderID == "10001" && m.type == 6);
    }
}

INSTANTIATE_TEST_SUITE_P(Chat, VoiceRefusedOnAFullDiskTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AfterTheChatWasLeft"
                                                           : "InTheChatToldByTheChatItself");
                         });

}  // namespace
