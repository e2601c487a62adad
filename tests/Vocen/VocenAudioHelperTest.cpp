/*
 * Drives the audio helper against a WAV-backed device under a manual clock, so that recording,
 * file playback and the play queue can be checked to fractions of a second without real sound. The
 * fixture feeds in a tone as the microphone, gathers stop notifications, log lines and recorded
 * frames, and can read back what the speaker was given. A test starts something, advances the main
 * run loop, which also runs the callbacks, and then looks at its listeners and counters. The
 * device has to be on the shared session before the helper sets up its audio.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Vocen/Audio/VocenAQPlayer.h"
#include "Vocen/Audio/VocenAudioHelper.h"
#include "Vocen/Audio/VocenWhineOption.h"
#include "Vocen/VocenLog.h"
#include "VocenVoiceTestUtil.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/AudioStatus.h"
#include "platform/audio/FileAudioDevice.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "testing/AudioSignals.h"
#include "testing/TemporaryFolder.h"

using namespace vocen;
using platform::audio::AudioSession;
using platform::audio::FileAudioDevice;
using testing_support::Pcm;
using testing_support::TemporaryFolder;
using vocentest::RecordingPlaybackListener;

namespace {

class VocenAudioHelperTest : public ::testing::Test {
  protected:
    // The clock, run loop, application, session and default helper are process-wide, so they are
    // brought to a known state before anything is built on them. The log sink goes in before the
    // helper is created, so that lines logged during its setup are caught too.
    void SetUp() override {
        platform::Clock::setManual(2'000'000.0);
        platform::RunLoop::main().reset();
        platform::ui::UIApplication::resetForTesting();
        AudioSession::shared().reset();
        VocenAudioHelper::resetDefault();
        previousSink_ = setVocenLogSink([this](std::string_view line) { log_.emplace_back(line); });
        inPath_ = folder_ / "microphone.wav";
        outPath_ = folder_ / "speaker.wav";
        ASSERT_TRUE(testing_support::writeWav(inPath_, testing_support::voicedTone(220, 3.0)));
        device_ =
            std::make_shared<FileAudioDevice>(inPath_, outPath_, FileAudioDevice::FileType::Wav);
        // With a limit of 0 the device hands over no input, so a recording gets frames only once
        // hearUpTo raises the limit.
        device_->setInputLimit(0);
        AudioSession::shared().setDevice(device_);
        auto& center = platform::NotificationCenter::defaultCenter();
        // Both observers capture this and write to members, so they must be removed before the
        // fixture goes. Keeping the clock time of each stop, not just a count, lets tests measure
        // gaps between sounds.
        center.addObserver(this, VocenAQPlayer::kPlaybackQueueStopped, nullptr,
                           [this](const platform::Notification&) {
                               playbackStops_.push_back(platform::Clock::now());
                           });
        center.addObserver(this, VocenAudioHelper::kRecorderStopped, nullptr,
                           [this](const platform::Notification&) { ++recorderStops_; });
        helper_ = VocenAudioHelper::defalutHelper();
        helper_->initAudioDevice();
    }
    // Observers go first, so that no late stop notification reaches a fixture being taken apart.
    // The earlier log sink is put back only after the helper has been let go, and the real clock
    // returns last, once the run loop has been reset.
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        helper_.reset();
        VocenAudioHelper::resetDefault();
        setVocenLogSink(previousSink_);
        AudioSession::shared().reset();
        platform::ui::UIApplication::resetForTesting();
        platform::RunLoop::main().reset();
        platform::Clock::setReal();
    }

    std::string amrFile(const std::string& name, double hz, double seconds) {
        return vocentest::writeAmrFile(folder_ / name, testing_support::voicedTone(hz, seconds));
    }
    // Moves the clock on in 0.1 s steps until the condition holds or the span has passed.
    bool advanceUntil(const std::function<bool()>& condition, double limitSeconds = 20) {
        auto& loop = platform::RunLoop::main();
        // Work already due runs before the first check, so a condition that holds at once costs no
        // clock time. Otherwise the clock may end up to one step past the event, which is why
        // exact times are taken from recorded events instead.
        loop.runUntilIdle();
        for (double t = 0; t < limitSeconds && !condition(); t += 0.1) loop.advance(0.1);
        return condition();
    }
    // The session is told to let go of the device before the fixture drops its own pointer. After
    // this device_ is null and hearUpTo can no longer be used, so the call belongs at the end of a
    // test.
    Pcm played() {
        AudioSession::shared().setDevice(nullptr);
        device_.reset();  // brings the WAV header up to date
        return vocentest::wavSamples(outPath_);
    }
    // The counters are plain members without a lock, so the callback insists on being run on the
    // main thread, where the tests read them.
    VocenAQRecorder::DeliveryMethod collectFrames() {
        return [this](const std::vector<std::uint8_t>& bytes, int n) {
            EXPECT_TRUE(platform::RunLoop::isMainThread());
            recordedBytes_ += bytes.size();
            recordedFrames_ += n;
        };
    }
    // Lets the "microphone" hear up to the given number of seconds, and takes what it heard.
    void hearUpTo(double seconds) {
        // The limit is a running total from the start of the input, not an addition: 1.0 s gives
        // 16000 and 1.3 s gives 20800, so the second call lets through just 0.3 s more.
        device_->setInputLimit(static_cast<std::size_t>(seconds * 16000));
        // First the device must have handed over everything up to the limit, then the main loop is
        // drained, because the frames are delivered there. Counting before both steps could miss
        // the last frames.
        ASSERT_TRUE(device_->waitForInputStall(10));
        platform::RunLoop::main().runUntilIdle();
    }

    TemporaryFolder folder_;
    std::string inPath_;
    std::string outPath_;
    std::shared_ptr<FileAudioDevice> device_;
    std::shared_ptr<VocenAudioHelper> helper_;
    std::vector<std::string> log_;
    VocenLogSink previousSink_;
    std::vector<double> playbackStops_;
    int recorderStops_ = 0;
    std::size_t recordedBytes_ = 0;
    int recordedFrames_ = 0;
};

TEST_F(VocenAudioHelperTest, TheSessionIsSetUpOnceForRecordingAndPlaybackThroughTheSpeaker) {
    auto& session = AudioSession::shared();
    EXPECT_TRUE(session.isInitialized());
    EXPECT_EQ(session.category(), AudioSession::Category::PlayAndRecord);
    EXPECT_TRUE(session.defaultsToSpeaker());
    EXPECT_TRUE(session.isActive());
    EXPECT_TRUE(helper_->recorder()->IsSetUp());
    EXPECT_TRUE(helper_->queueCanStartPlay());
    // Setting up the same helper again is harmless: the log stays empty, unlike for a second
    // helper below.
    helper_->initAudioDevice();
    EXPECT_TRUE(log_.empty());

    // A second helper in the same process finds the session taken and says so.
    VocenAudioHelper::resetDefault();
    // helper_ still holds the first instance, so the default is made anew while the session stays
    // initialised.
    auto second = VocenAudioHelper::defalutHelper();
    EXPECT_NE(second, helper_);
    second->initAudioDevice();
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0], "ERROR INITIALIZING AUDIO SESSION! " +
                           std::to_string(platform::audio::kStatusAlreadyInitialized));
}

TEST_F(VocenAudioHelperTest, ARecordingEndsHalfASecondAfterTheStopAndALateStartWaitsForIt) {
    helper_->startRecord(collectFrames(), nullptr);
    EXPECT_TRUE(helper_->isRecording());
    hearUpTo(1.0);
    // One frame is 20 ms of sound, so 1.0 s makes 50 frames, and 1.3 s makes 65 further down.
    EXPECT_EQ(recordedFrames_, 50);

    helper_->stopRecord();
    EXPECT_TRUE(helper_->isRecStopping());
    platform::RunLoop::main().advance(0.2);
    // What the microphone hears in the half second after the stop is still recorded.
    hearUpTo(1.3);
    EXPECT_EQ(recordedFrames_, 65);
    helper_->stopRecord();  // asked again: still the one stop

    int secondFrames = 0;
    // The new start is asked for 0.2 s after the stop and is put off by 0.5 s, to 0.7 s. The old
    // recording ends before that, at 0.5 s; the repeated stop request does not push this back.
    helper_->startRecord([&](const std::vector<std::uint8_t>&, int n) { secondFrames += n; },
                         VocenWhineOption::builtInOption(0));
    ASSERT_FALSE(log_.empty());
    EXPECT_EQ(log_.back(), "rec is stopping, start record delay");

    platform::RunLoop::main().advance(0.29);
    EXPECT_TRUE(helper_->isRecording());
    EXPECT_EQ(recorderStops_, 0);
    platform::RunLoop::main().advance(0.02);  // 0.5 s after the stop
    EXPECT_FALSE(helper_->isRecording());
    EXPECT_FALSE(helper_->isRecStopping());
    EXPECT_EQ(recorderStops_, 1);

    platform::RunLoop::main().advance(0.18);  // 0.69 s
    EXPECT_FALSE(helper_->isRecording());
    platform::RunLoop::main().advance(0.02);  // 0.71 s: the postponed start
    EXPECT_TRUE(helper_->isRecording());
    // The option passed with the postponed start has to survive the wait; the first recording was
    // started without one.
    EXPECT_TRUE(helper_->recorder()->HasPitchChange());
    hearUpTo(2.3);
    // Still 65: the new recording's frames go to its own callback, not to the one given first.
    EXPECT_EQ(recordedFrames_, 65);
    EXPECT_GT(secondFrames, 0);

    // The second callback holds secondFrames by reference, so this recording has to be over before
    // the test body returns.
    helper_->stopRecord();
    platform::RunLoop::main().advance(0.5);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(recorderStops_, 2);
    EXPECT_FALSE(helper_->isRecording());
}

// Every position a listener hears, from the start on (while the player fills its first buffers
// too), is one the sound has played by then, and each is further on than the one before.
void expectPositionsToldOnceHeard(const RecordingPlaybackListener& listener, double started) {
    // Starting from 0 means that a position of 0 fails as well. The check fits a single play: a
    // sound started again would begin its positions anew and look like a step backwards.
    float before = 0;
    for (const auto& e : listener.events) {
        if (e.what != "playing") continue;
        EXPECT_GT(e.milliseconds, before) << "told again or backwards";
        // A position of 380 ms may be told at 0.38 s or later. The small allowance absorbs
        // rounding in the clock's sums of 0.1 s steps.
        EXPECT_GE(e.at - started + 1e-6, e.milliseconds / 1000.0)
            << e.milliseconds << " ms told at " << e.at - started << " s";
        before = e.milliseconds;
    }
}

TEST_F(VocenAudioHelperTest, PlayingAFileTellsItsListenerStartPositionsAndEnd) {
    std::string path = amrFile("one.amr", 250, 1.0);
    auto listener = std::make_shared<RecordingPlaybackListener>();
    const double started = platform::Clock::now();
    helper_->startPlay(path, listener, nullptr);
    EXPECT_TRUE(helper_->isPlayingFile());
    EXPECT_EQ(helper_->playingFileName(), path);
    ASSERT_TRUE(advanceUntil([&] { return !playbackStops_.empty(); }));
    // Drains what is still posted at this instant, so that an end told to the listener just after
    // the notification is counted too.
    platform::RunLoop::main().runUntilIdle();

    // Each pull of 256 bytes is 19 or 20 frames, and the player's start decodes each into a
    // buffer of its own: the whole file is read while it is primed. The position is told as
    // each buffer has sounded, then the end.
    ASSERT_EQ(listener->names(),
              (std::vector<std::string>{"start", "playing", "playing", "playing", "stop"}));
    // The buffers end after 19, 39 and 50 frames of 20 ms, which gives 380, 780 and 1000 ms.
    EXPECT_EQ(listener->positions(), (std::vector<float>{380, 780, 1000}));
    expectPositionsToldOnceHeard(*listener, started);
    EXPECT_EQ(playbackStops_.size(), 1u);
    EXPECT_FALSE(helper_->isPlayingFile());
    EXPECT_FALSE(helper_->playingFileName());

    Pcm out = played();
    EXPECT_EQ(out.size(), 50u * 160u);
    // AMR is lossy, so the tone is looked for within 8 Hz instead of comparing samples.
    EXPECT_NEAR(testing_support::dominantFrequency(out, 8000, 100, 1000, 1600), 250, 8);
}

// A recording of silence is a few hundred bytes of comfort-noise and no-data frames, read whole
// while the player is being primed: its listener hears the start, and the end only when the
// sound has played, as with any longer file.
TEST_F(VocenAudioHelperTest, AFileReadWholeAtTheStartEndsForItsListenerWhenItHasPlayed) {
    const std::string path = vocentest::writeAmrFile(
        folder_ / "silence.amr", Pcm(static_cast<std::size_t>(4.9 * 8000), 0));
    // Guards the premise of the test: a file of 768 bytes or more would not be read whole by the
    // three pulls, and the case would go untested.
    ASSERT_LT(TemporaryFolder::readFile(path).size(), 3u * 256u);  // the priming's three pulls
    auto listener = std::make_shared<RecordingPlaybackListener>();
    const double started = platform::Clock::now();
    helper_->startPlay(path, listener, nullptr);
    EXPECT_EQ(listener->count("start"), 1);
    EXPECT_EQ(listener->count("stop"), 0) << "the end before the sound";
    ASSERT_TRUE(advanceUntil([&] { return !playbackStops_.empty(); }));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(listener->count("stop"), 1);
    ASSERT_EQ(listener->names().back(), "stop");
    EXPECT_GE(listener->events.back().at, playbackStops_[0]);
    EXPECT_GE(listener->events.back().at - started, 2.0);
    // Nothing more is read after the start, yet the position goes on as the sound plays, each
    // second told about when it has sounded: 1.02 s, 2.04 s, 3.06 s, 4.08 s and the end (238
    // frames). What the start decoded ahead is not told before it has sounded.
    EXPECT_EQ(listener->positions(), (std::vector<float>{1020, 2040, 3060, 4080, 4760}));
    expectPositionsToldOnceHeard(*listener, started);
    EXPECT_FALSE(helper_->isPlayingFile());
}

TEST_F(VocenAudioHelperTest, AMissingFileIsAnErrorForItsListenerAndNothingPlays) {
    auto listener = std::make_shared<RecordingPlaybackListener>();
    helper_->startPlay(folder_ / "none.amr", listener, nullptr);
    platform::RunLoop::main().advance(1.0);
    // The error stands alone: no start comes before it and no stop follows.
    EXPECT_EQ(listener->names(), std::vector<std::string>{"error"});
    EXPECT_TRUE(playbackStops_.empty());
    EXPECT_FALSE(helper_->isPlayingFile());

    // The queue takes only files that are there.
    helper_->addMsgToPlayingQueue(folder_ / "none.amr", listener, nullptr);
    EXPECT_EQ(helper_->queuedItemCount(), 0u);
    EXPECT_EQ(listener->events.size(), 1u);
    EXPECT_TRUE(played().empty());
}

TEST_F(VocenAudioHelperTest, QueuedItemsPlayInOrderHalfASecondApart) {
    auto first = std::make_shared<RecordingPlaybackListener>();
    auto second = std::make_shared<RecordingPlaybackListener>();
    auto tag = std::make_shared<int>(7);
    helper_->addMsgToPlayingQueue(amrFile("a.amr", 250, 1.0), first, tag);
    helper_->addMsgToPlayingQueue(amrFile("b.amr", 500, 1.0), second, nullptr);
    // The item being played stays in the queue until it has ended, so both are counted although
    // the first has already started.
    EXPECT_EQ(helper_->queuedItemCount(), 2u);
    EXPECT_EQ(first->count("start"), 1);
    EXPECT_EQ(second->count("start"), 0);

    ASSERT_TRUE(advanceUntil([&] { return playbackStops_.size() == 2; }));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(helper_->queuedItemCount(), 0u);
    const std::vector<std::string> told{"start", "playing", "playing", "playing", "stop"};
    EXPECT_EQ(first->names(), told);
    EXPECT_EQ(second->names(), told);
    EXPECT_LT(first->events.back().at, second->events.front().at);
    EXPECT_NEAR(second->events.front().at - playbackStops_[0], 0.5, 1e-6);

    Pcm out = played();
    // The half-second pause is clock time only and puts no silence into the output: two sounds of
    // 8000 samples make exactly 16000, so the second tone begins at sample 8000.
    ASSERT_EQ(out.size(), 2u * 50u * 160u);
    EXPECT_NEAR(testing_support::dominantFrequency(out, 8000, 100, 1000, 800, 50 * 160), 250, 8);
    EXPECT_NEAR(testing_support::dominantFrequency(out, 8000, 100, 1000, 50 * 160 + 800), 500, 8);
}

TEST_F(VocenAudioHelperTest, SuspendKeepsTheQueueAndResumePlaysTheFirstItemFromItsStart) {
    auto first = std::make_shared<RecordingPlaybackListener>();
    auto second = std::make_shared<RecordingPlaybackListener>();
    helper_->addMsgToPlayingQueue(amrFile("a.amr", 250, 2.0), first, nullptr);
    helper_->addMsgToPlayingQueue(amrFile("b.amr", 500, 1.0), second, nullptr);
    platform::RunLoop::main().advance(0.3);
    // Suspending stops the player, which posts a stop notification, but the listener is told no
    // end and the item keeps its place at the front.
    helper_->suspendPlay();
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(playbackStops_.size(), 1u);
    EXPECT_FALSE(helper_->isPlayingFile());
    EXPECT_EQ(helper_->queuedItemCount(), 2u);
    platform::RunLoop::main().advance(3.0);
    EXPECT_TRUE(second->events.empty());
    EXPECT_EQ(first->count("start"), 1);
    EXPECT_EQ(first->count("stop"), 0);

    helper_->resumePlay();
    EXPECT_EQ(first->count("start"), 2);
    // Three stops in all: the suspended play, the first item's full play and the second item's.
    ASSERT_TRUE(advanceUntil([&] { return playbackStops_.size() == 3; }));
    EXPECT_EQ(first->count("stop"), 1);
    EXPECT_EQ(second->count("stop"), 1);
    EXPECT_EQ(helper_->queuedItemCount(), 0u);
}

TEST_F(VocenAudioHelperTest, ARecordingStopsPlaybackAndTheQueueGoesOnAfterIt) {
    platform::ui::UIApplication::sharedApplication().becomeActive();
    auto first = std::make_shared<RecordingPlaybackListener>();
    helper_->addMsgToPlayingQueue(amrFile("a.amr", 250, 1.0), first, nullptr);
    platform::RunLoop::main().advance(0.3);

    helper_->startRecord(collectFrames(), nullptr);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(helper_->isPlayingFile());
    EXPECT_FALSE(helper_->queueCanStartPlay());
    EXPECT_EQ(helper_->queuedItemCount(), 1u);
    // Two seconds are far more than the usual gap between items, so the queue is being held by the
    // recording and not just waiting its turn.
    platform::RunLoop::main().advance(2.0);
    EXPECT_EQ(first->count("start"), 1);

    helper_->stopRecord();
    platform::RunLoop::main().advance(0.5);
    EXPECT_EQ(recorderStops_, 1);
    EXPECT_EQ(first->count("start"), 1);
    // The recorder stops 0.5 s after the request and the queue waits another 0.5 s, so the item
    // starts again, from its beginning, a full second after stopRecord.
    platform::RunLoop::main().advance(0.5);  // the queue may go on again
    EXPECT_TRUE(helper_->queueCanStartPlay());
    EXPECT_EQ(first->count("start"), 2);
    EXPECT_TRUE(helper_->isPlayingFile());
}

TEST_F(VocenAudioHelperTest, AStartWhilePlayingReplacesTheFileAndAnInterruptionStopsIt) {
    auto first = std::make_shared<RecordingPlaybackListener>();
    auto second = std::make_shared<RecordingPlaybackListener>();
    helper_->startPlay(amrFile("a.amr", 250, 2.0), first, nullptr);
    platform::RunLoop::main().advance(0.3);
    std::string path = amrFile("b.amr", 500, 2.0);
    helper_->startPlay(path, second, nullptr);
    platform::RunLoop::main().advance(0.5);  // its first buffer (0.38 s) has sounded
    // The first file's stop does not end the second one.
    EXPECT_EQ(playbackStops_.size(), 1u);
    EXPECT_TRUE(helper_->isPlayingFile());
    EXPECT_EQ(helper_->playingFileName(), path);
    EXPECT_EQ(second->count("error"), 0);
    EXPECT_GE(second->count("playing"), 1);

    AudioSession::shared().reportInterruption(AudioSession::BeginInterruption);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(playbackStops_.size(), 2u);
    EXPECT_FALSE(helper_->isPlayingFile());
    // An interrupted sound has not reached its end, so its listener hears no stop, and the end of
    // the interruption does not start it again.
    EXPECT_EQ(second->count("stop"), 0);
    AudioSession::shared().reportInterruption(AudioSession::EndInterruption);
    platform::RunLoop::main().advance(1.0);
    EXPECT_EQ(playbackStops_.size(), 2u);
    EXPECT_FALSE(helper_->isPlayingFile());
}

}  // namespace
