/*
 * Drives the audio queues against file-backed and silent devices, with the program's clock set by
 * hand so that playing and recording times come out exact. Input buffers are filled and handed to
 * the callback on the queue's own thread, so those tests wait on the device or a condition
 * variable before they compare. The output test instead moves the main run loop forward and looks
 * at what came back and what was written. Buffers are mostly 1600 bytes, which at 8000 samples a
 * second of 16 bits is 0.1 s. The session is shared by the whole program and supplies the device,
 * so a test that needs a particular one sets it before its queue starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioInputQueue.h"
#include "platform/audio/AudioOutputQueue.h"
#include "platform/audio/AudioQueueBuffer.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/AudioStreamBasicDescription.h"
#include "platform/audio/FileAudioDevice.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "testing/AudioSignals.h"
#include "testing/TemporaryFolder.h"

using testing_support::TemporaryFolder;

namespace platform::audio {
namespace {

using testing_support::pcm8k;

// Clock, main run loop and audio session are global, so they are put into a known state before a
// test and given back after it. A queue is a local of the test body and is therefore destroyed
// before TearDown resets the session.
class AudioQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Clock::setManual(3'000'000.0);
        platform::RunLoop::main().reset();
        AudioSession::shared().reset();
    }
    void TearDown() override {
        AudioSession::shared().reset();
        platform::RunLoop::main().reset();
        platform::Clock::setReal();
    }
    TemporaryFolder folder_;
};

// The tone of 0.35 s is 2800 samples, or 5600 bytes. Buffers of 800 samples take it as three full
// ones and a last one of 400, which must arrive with its shorter size and packet count.
TEST_F(AudioQueueTest, InputQueueRecordsTheWavSamplesOnItsOwnThread) {
    auto tone = testing_support::sineTone(440, 0.35);
    std::string in = folder_ / "in.wav";
    ASSERT_TRUE(testing_support::writeWav(in, tone));
    auto device = std::make_shared<FileAudioDevice>(in, "");
    AudioSession::shared().setDevice(device);

    // What the callback writes is declared before the queue, so it outlives the queue and the
    // thread that uses it.
    std::mutex mutex;
    std::vector<std::uint8_t> recorded;
    std::vector<std::uint32_t> packets;
    std::atomic<bool> onMain{false};
    std::unique_ptr<AudioInputQueue> queue;
    ASSERT_EQ(AudioInputQueue::create(
                  pcm8k(),
                  [&](AudioInputQueue& q, AudioQueueBuffer* b, std::uint32_t n) {
                      // The callback only notes the wrong thread in an atomic flag; the check
                      // itself is made on the test's thread after the stop.
                      if (platform::RunLoop::isMainThread()) onMain = true;
                      std::lock_guard lock(mutex);
                      recorded.insert(recorded.end(), b->data.begin(), b->data.begin() + b->byteSize);
                      packets.push_back(n);
                      // Giving the buffer back from inside the callback keeps the recording going:
                      // two buffers have to carry four deliveries.
                      q.enqueueBuffer(b);
                  },
                  queue),
              kStatusOK);
    AudioQueueBuffer* buffers[2];
    for (auto& b : buffers) {
        ASSERT_EQ(queue->allocateBuffer(1600, &b), kStatusOK);
        ASSERT_EQ(queue->enqueueBuffer(b), kStatusOK);
    }
    // A buffer may wait in the queue only once. The second enqueue is refused and must not disturb
    // the recording that follows.
    EXPECT_EQ(queue->enqueueBuffer(buffers[0]), kStatusParam) << "already enqueued";
    ASSERT_EQ(queue->start(), kStatusOK);
    EXPECT_TRUE(queue->isRunning());
    // The file ends before the queue is stopped, so the test waits, for up to 10 seconds, until
    // the device has no more input to give. Stopping earlier could cut the recording short.
    ASSERT_TRUE(device->waitForInputStall(10));
    ASSERT_EQ(queue->stop(), kStatusOK);
    EXPECT_FALSE(queue->isRunning());
    EXPECT_FALSE(onMain);
    // These reads take no lock. They depend on stop() returning only when no callback is running
    // or still to come.
    EXPECT_EQ(recorded, testing_support::pcmBytes(tone));
    EXPECT_EQ(packets, (std::vector<std::uint32_t>{800, 800, 800, 400}));
}

// Without a sound server the session's device records silence at the real rate: buffers come
// as the clock moves on, never faster, and the stop ends the read that waits.
TEST_F(AudioQueueTest, WithoutASoundDeviceTheInputRecordsSilenceAsTheClockMovesOn) {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::uint8_t> recorded;
    std::unique_ptr<AudioInputQueue> queue;
    ASSERT_EQ(AudioInputQueue::create(
                  pcm8k(),
                  [&](AudioInputQueue& q, AudioQueueBuffer* b, std::uint32_t) {
                      {
                          // The lock covers only the copy and is let go before the waiter is woken
                          // and the buffer goes back to the queue.
                          std::lock_guard lock(mutex);
                          recorded.insert(recorded.end(), b->data.begin(),
                                          b->data.begin() + b->byteSize);
                      }
                      arrived.notify_all();
                      q.enqueueBuffer(b);
                  },
                  queue),
              kStatusOK);
    for (int i = 0; i < 3; ++i) {
        AudioQueueBuffer* b = nullptr;
        ASSERT_EQ(queue->allocateBuffer(1600, &b), kStatusOK);  // 0.1 s each
        ASSERT_EQ(queue->enqueueBuffer(b), kStatusOK);
    }
    ASSERT_EQ(queue->start(), kStatusOK);
    // The 20 seconds are real time, a limit for a slow machine, and do not move the manual clock.
    // The condition is tested before waiting, so a buffer that arrived earlier is not missed.
    auto waitForBytes = [&](std::size_t n) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(20),
                                [&] { return recorded.size() >= n; });
    };
    // Half a second is five buffers, 8000 bytes, though only three exist, so the callback's
    // re-enqueueing is needed to get there.
    platform::RunLoop::main().advance(0.5);
    ASSERT_TRUE(waitForBytes(8000));
    // A quarter second more holds two whole buffers.
    platform::RunLoop::main().advance(0.25);
    ASSERT_TRUE(waitForBytes(11200));
    ASSERT_EQ(queue->stop(), kStatusOK);
    // 0.75 s would be 12000 bytes, but only seven whole buffers, 11200 bytes, are due; the started
    // eighth is not delivered by the stop. The lock is declared last and so is released before the
    // queue is destroyed.
    std::lock_guard lock(mutex);
    EXPECT_EQ(recorded.size(), 11200u);
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), 0), 11200);
}

// A slow audio thread lags behind the clock; a test that needs what has been recorded by a given
// moment waits for the silent device to catch up: then every buffer due has been handed over,
// and none that is not.
TEST_F(AudioQueueTest, TheSilentDeviceSaysWhenARecordingHasCaughtUpWithTheClock) {
    auto silence = std::make_shared<NullAudioDevice>();
    AudioSession::shared().setDevice(silence);
    std::atomic<std::size_t> recorded{0};
    std::unique_ptr<AudioInputQueue> queue;
    ASSERT_EQ(AudioInputQueue::create(
                  pcm8k(),
                  [&](AudioInputQueue& q, AudioQueueBuffer* b, std::uint32_t) {
                      // A busy machine: the handler is late each time.
                      std::this_thread::sleep_for(std::chrono::milliseconds(30));
                      recorded += b->byteSize;
                      q.enqueueBuffer(b);
                  },
                  queue),
              kStatusOK);
    for (int i = 0; i < 3; ++i) {
        AudioQueueBuffer* b = nullptr;
        ASSERT_EQ(queue->allocateBuffer(1600, &b), kStatusOK);  // 0.1 s each
        ASSERT_EQ(queue->enqueueBuffer(b), kStatusOK);
    }
    ASSERT_EQ(queue->start(), kStatusOK);
    // The clock has not moved since the start, so caught up here means that nothing was due and
    // nothing was delivered.
    ASSERT_TRUE(silence->waitForInputCaughtUp(10));
    EXPECT_EQ(recorded, 0u);
    // Each look falls inside a buffer: the part of it heard so far is not handed over.
    for (const auto& [seconds, bytes] : {std::pair{0.45, 6400u}, {0.1, 8000u}, {0.3, 12800u}}) {
        // The steps add up to 0.45, 0.55 and 0.85 s, that is 7200, 8800 and 13600 bytes. Rounded
        // down to whole buffers of 1600 they give the expected 6400, 8000 and 12800. Staying clear
        // of the buffer edges also keeps rounding of the times from changing the result.
        platform::RunLoop::main().advance(seconds);
        ASSERT_TRUE(silence->waitForInputCaughtUp(10));
        EXPECT_EQ(recorded, bytes);
    }
    ASSERT_EQ(queue->stop(), kStatusOK);
    EXPECT_EQ(recorded, 12800u);
    EXPECT_FALSE(silence->waitForInputCaughtUp(0)) << "no read waits once stopped";
}

// Only the format ID differs from the accepted 8 kHz PCM description, so the refusal can come from
// nothing else. After a refusal the caller's pointer stays empty.
TEST_F(AudioQueueTest, FormatsOtherThan16BitPcmAreRefused) {
    auto f = pcm8k();
    f.formatID = static_cast<std::uint32_t>(fourCC("samr"));
    std::unique_ptr<AudioInputQueue> in;
    std::unique_ptr<AudioOutputQueue> out;
    EXPECT_EQ(AudioInputQueue::create(f, [](auto&, auto*, auto) {}, in), kStatusUnsupportedFormat);
    EXPECT_EQ(AudioOutputQueue::create(f, [](auto&, auto*) {}, out), kStatusUnsupportedFormat);
    EXPECT_FALSE(in);
    EXPECT_FALSE(out);
}

// Plays three buffers of 0.1 s, stops at once while the second sounds, then plays the second again
// with a gentle stop. The file must hold the first buffer and the second one twice, 4800 bytes,
// and never the third.
TEST_F(AudioQueueTest, OutputQueuePlaysBuffersInClockTimeAndReportsItsStops) {
    std::string out = folder_ / "out.wav";
    auto device = std::make_shared<FileAudioDevice>("", out, FileAudioDevice::FileType::Wav);
    AudioSession::shared().setDevice(device);
    std::vector<AudioQueueBuffer*> returned;
    std::vector<bool> runningReports;
    std::unique_ptr<AudioOutputQueue> queue;
    ASSERT_EQ(AudioOutputQueue::create(
                  pcm8k(), [&](AudioOutputQueue&, AudioQueueBuffer* b) { returned.push_back(b); },
                  queue),
              kStatusOK);
    queue->addIsRunningListener([&](AudioOutputQueue& q) {
        // Starts as true so that a reported false can only have been written by getIsRunning().
        bool running = true;
        q.getIsRunning(running);
        runningReports.push_back(running);
    });
    AudioQueueBuffer* b[3];
    auto tone = testing_support::pcmBytes(testing_support::sineTone(300, 0.3));
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(queue->allocateBuffer(1600, &b[i]), kStatusOK);
        std::copy(tone.begin() + 1600 * i, tone.begin() + 1600 * (i + 1), b[i]->data.begin());
        b[i]->byteSize = 1600;
        ASSERT_EQ(queue->enqueueBuffer(b[i]), kStatusOK);
    }
    ASSERT_EQ(queue->start(), kStatusOK);
    auto& loop = platform::RunLoop::main();
    loop.runUntilIdle();
    // The first buffer is sounding; it comes back after its 0.1 s.
    EXPECT_EQ(device->bytesWritten(), 1600u);
    EXPECT_TRUE(returned.empty());
    loop.advance(0.1);
    EXPECT_EQ(returned, (std::vector<AudioQueueBuffer*>{b[0]}));
    EXPECT_EQ(device->bytesWritten(), 3200u);
    // An immediate stop drops the third buffer, still waiting.
    ASSERT_EQ(queue->stop(true), kStatusOK);
    // A whole second passes to show that nothing comes late: neither the buffer that was sounding
    // nor the one waiting is returned through the callback after an immediate stop.
    loop.advance(1);
    EXPECT_EQ(returned.size(), 1u);
    EXPECT_EQ(runningReports, (std::vector<bool>{true, false}));

    // A gentle stop lets the enqueued buffers finish first.
    ASSERT_EQ(queue->enqueueBuffer(b[1]), kStatusOK);
    // Enqueueing b[1] again succeeds because the immediate stop let go of it. The same queue can
    // be started a second time.
    ASSERT_EQ(queue->start(), kStatusOK);
    ASSERT_EQ(queue->stop(false), kStatusOK);
    // Halfway through the 0.1 s buffer only the new start has been reported; the report of the
    // stop follows once the buffer has played out.
    loop.advance(0.05);
    EXPECT_EQ(runningReports.size(), 3u);
    loop.advance(0.1);
    EXPECT_EQ(runningReports, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(device->bytesWritten(), 4800u);

    // The test's pointer, the session's device and the queue are let go before the file is read,
    // because the WAV file is complete only when the device is gone.
    device.reset();
    AudioSession::shared().setDevice(nullptr);
    queue.reset();
    std::string file = TemporaryFolder::readFile(out);
    ASSERT_EQ(file.size(), 44u + 4800u);
    EXPECT_EQ(file.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(file.compare(36, 4, "data"), 0);
    // The data chunk's size is little-endian at offset 40. Two bytes are enough here, since 4800
    // is 0x12C0.
    EXPECT_EQ(static_cast<unsigned char>(file[40]) | (static_cast<unsigned char>(file[41]) << 8),
              4800);
    std::vector<std::uint8_t> played(file.begin() + 44, file.end());
    std::vector<std::uint8_t> expected(tone.begin(), tone.begin() + 3200);
    expected.insert(expected.end(), tone.begin() + 1600, tone.begin() + 3200);
    EXPECT_EQ(played, expected);
}

// The second initialize() is refused and must leave the first handler in place, which the later
// interruptions prove by still reaching it. BeginInterruption arrives as 1 and EndInterruption as
// 0.
TEST_F(AudioQueueTest, SessionNeedsInitialisingOnceAndReportsInterruptions) {
    auto& session = AudioSession::shared();
    EXPECT_EQ(session.setActive(true), kStatusNotInitialized);
    std::vector<int> heard;
    ASSERT_EQ(session.initialize([&](AudioSession::InterruptionState s) { heard.push_back(s); }),
              kStatusOK);
    EXPECT_EQ(session.initialize(nullptr), kStatusAlreadyInitialized);
    EXPECT_EQ(session.setCategory(AudioSession::Category::PlayAndRecord), kStatusOK);
    EXPECT_EQ(session.setOverrideCategoryDefaultToSpeaker(true), kStatusOK);
    EXPECT_EQ(session.setActive(true), kStatusOK);
    EXPECT_EQ(session.category(), AudioSession::Category::PlayAndRecord);
    EXPECT_TRUE(session.defaultsToSpeaker());
    EXPECT_TRUE(session.isActive());
    session.reportInterruption(AudioSession::BeginInterruption);
    session.reportInterruption(AudioSession::EndInterruption);
    EXPECT_EQ(heard, (std::vector<int>{1, 0}));
    EXPECT_NE(session.device(), nullptr) << "a null device stands in by default";
}

// The header is built with an explicit length of 20 because it contains zero bytes, at which a
// plain C string would end. Its format chunk claims 65535 bytes while the file stops right after
// that claim.
TEST_F(AudioQueueTest, CorruptWavInputIsRefusedNotRead) {
    std::string in = folder_ / "bad.wav";
    // A RIFF header whose format chunk claims more bytes than the file has.
    std::string bad = std::string("RIFF\x24\0\0\0WAVEfmt \xff\xff\0\0", 20);
    ASSERT_TRUE(TemporaryFolder::writeFile(in, bad));
    FileAudioDevice device(in, "");
    EXPECT_EQ(device.openInput(pcm8k()), kStatusUnsupportedFormat);
    // A file that does not exist is a device error, kept apart from the unsupported format of a
    // file that is there but malformed.
    FileAudioDevice missing(folder_ / "none.wav", "");
    EXPECT_EQ(missing.openInput(pcm8k()), kStatusDeviceError);
}

}  // namespace
}  // namespace platform::audio
