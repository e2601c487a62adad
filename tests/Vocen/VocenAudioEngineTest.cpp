#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Vocen/Audio/VocenAQPlayer.h"
#include "Vocen/Audio/VocenAQRecorder.h"
#include "Vocen/Audio/VocenAudioPlayerCallBack.h"
#include "Vocen/Audio/VocenCAX4CCString.h"
#include "Vocen/Audio/VocenCAXException.h"
#include "Vocen/Audio/VocenCRingBuffer.h"
#include "Vocen/Audio/VocenWhineOption.h"
#include "Vocen/VocenLog.h"
#include "platform/audio/AmrNbDecoder.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/FileAudioDevice.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "testing/AudioSignals.h"
#include "testing/TemporaryFolder.h"

using namespace vocen;
using platform::audio::AudioSession;
using platform::audio::FileAudioDevice;
using testing_support::Pcm;
using testing_support::TemporaryFolder;

namespace {

// ---------------------------------------------------------------------------------------------
// Ring buffer, status texts, presets

TEST(VocenAudioRing, HoldsOneByteLessThanItsCapacity) {
    VocenCRingBuffer ring(10);
    std::uint8_t nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::uint8_t one = 42;
    EXPECT_EQ(ring.Write(nine, 9), 0);
    EXPECT_EQ(ring.Count(), 9u);
    EXPECT_EQ(ring.Write(&one, 1), -1);
    std::uint8_t got[9] = {};
    EXPECT_EQ(ring.Read(got, 1), 1);
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(ring.Write(&one, 1), 0);
    EXPECT_EQ(ring.Count(), 9u);
    // The rest comes out in order across the wrap.
    EXPECT_EQ(ring.Read(got, 10), -1);
    EXPECT_EQ(ring.Read(got, 9), 9);
    const std::uint8_t expected[9] = {2, 3, 4, 5, 6, 7, 8, 9, 42};
    EXPECT_EQ(std::memcmp(got, expected, 9), 0);
    EXPECT_EQ(ring.Count(), 0u);
    EXPECT_EQ(ring.Write(&one, 0), -1);
}

TEST(VocenAudioRing, TakesOnlyWholeAmrFramesFromMoreThanTwelveBytes) {
    std::uint8_t out[32];
    {
        // Twelve bytes of complete one-byte frames are still refused.
        VocenCRingBuffer ring(64);
        std::vector<std::uint8_t> noData(12, 0x7C);
        ring.Write(noData.data(), 12);
        EXPECT_EQ(ring.TakeAmrFrame(out, sizeof out), -1);
        EXPECT_EQ(ring.Count(), 12u);
    }
    {
        VocenCRingBuffer ring(64);
        std::vector<std::uint8_t> frame(13, 0x55);
        frame[0] = 0x04;
        ring.Write(frame.data(), 13);
        EXPECT_EQ(ring.TakeAmrFrame(out, 12), -1);
        EXPECT_EQ(ring.TakeAmrFrame(nullptr, 32), -1);
        EXPECT_EQ(ring.TakeAmrFrame(out, sizeof out), 13);
        EXPECT_EQ(std::memcmp(out, frame.data(), 13), 0);
        EXPECT_EQ(ring.Count(), 0u);
        EXPECT_EQ(ring.TakeAmrFrame(out, sizeof out), -1);
    }
    {
        // A 12.2 kbit/s frame (32 bytes) announced but only 20 bytes there: wait for the rest.
        VocenCRingBuffer ring(64);
        std::vector<std::uint8_t> partial(20, 0);
        partial[0] = 0x3C;
        ring.Write(partial.data(), 20);
        EXPECT_EQ(ring.TakeAmrFrame(out, sizeof out), -1);
        std::vector<std::uint8_t> rest(12, 0);
        ring.Write(rest.data(), 12);
        EXPECT_EQ(ring.TakeAmrFrame(out, sizeof out), 32);
    }
}

TEST(VocenAudioStatusText, FourPrintableBytesDecimalOrHex) {
    struct Case {
        std::int32_t status;
        const char* text;
    } cases[] = {
        {0x6C70636D, "'lpcm'"}, {-50, "-50"}, {-300000, "0xfffb6c20"},
        {0, "0"},               {199999, "199999"}, {200000, "0x30d40"},
    };
    for (const auto& c : cases) EXPECT_EQ(VocenCAX4CCString(c.status).str(), c.text) << c.status;
}

TEST(VocenAudioException, KeepsAtMost255CharactersOfTheOperation) {
    std::string longText(300, 'x');
    VocenCAXException e(longText.c_str(), -50);
    EXPECT_EQ(std::strlen(e.mOperation), 255u);
    EXPECT_EQ(e.mStatus, -50);
}

TEST(VocenAudioWhineOption, SixSharedPresets) {
    const int pitches[] = {0, -5, -8, 7, 4, -3};
    for (unsigned i = 0; i < 6; ++i) {
        auto option = VocenWhineOption::builtInOption(i);
        ASSERT_TRUE(option) << i;
        EXPECT_EQ(option->pitch, pitches[i]) << i;
        EXPECT_EQ(option->tempo, 0.0f) << i;
        EXPECT_EQ(option, VocenWhineOption::builtInOption(i)) << "one shared object per preset";
    }
    EXPECT_EQ(VocenWhineOption::builtInOption(6), nullptr);
    EXPECT_EQ(VocenWhineOption::builtInOption(~0u), nullptr);
    VocenWhineOption plain;
    EXPECT_EQ(plain.pitch, 0);
    EXPECT_EQ(plain.tempo, 0.0f);
    VocenWhineOption custom(3, 12.5f);
    EXPECT_EQ(custom.pitch, 3);
    EXPECT_EQ(custom.tempo, 12.5f);
}

// ---------------------------------------------------------------------------------------------
// Recording and playing through file devices

struct Batch {
    std::vector<std::uint8_t> bytes;
    int frames;
};

// Splits a stream of storage-format frames; fails the test on a frame cut short.
std::vector<std::vector<std::uint8_t>> splitFrames(const std::vector<std::uint8_t>& stream) {
    std::vector<std::vector<std::uint8_t>> frames;
    std::size_t at = 0;
    while (at < stream.size()) {
        auto length = static_cast<std::size_t>(platform::audio::AmrNbDecoder::frameLength(stream[at]));
        EXPECT_LE(at + length, stream.size());
        if (at + length > stream.size()) break;
        frames.emplace_back(stream.begin() + at, stream.begin() + at + length);
        at += length;
    }
    return frames;
}

Pcm decodeAll(const std::vector<std::uint8_t>& stream) {
    auto decoder = platform::audio::AmrNbDecoder::create();
    Pcm out;
    std::int16_t samples[160];
    for (const auto& frame : splitFrames(stream)) {
        decoder->decode(frame.data(), samples);
        out.insert(out.end(), samples, samples + 160);
    }
    return out;
}

class VocenAudioEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Clock::setManual(2'000'000.0);
        platform::RunLoop::main().reset();
        AudioSession::shared().reset();
        previousSink_ = setVocenLogSink([this](std::string_view line) { log_.emplace_back(line); });
    }
    void TearDown() override {
        setVocenLogSink(previousSink_);
        AudioSession::shared().reset();
        platform::RunLoop::main().reset();
        platform::Clock::setReal();
    }

    std::shared_ptr<FileAudioDevice> inputFrom(const Pcm& samples, bool wav = true) {
        std::string path = folder_ / (wav ? "in.wav" : "in.raw");
        if (wav) {
            EXPECT_TRUE(testing_support::writeWav(path, samples));
        } else {
            EXPECT_TRUE(TemporaryFolder::writeFile(path, testing_support::pcmBytes(samples)));
        }
        auto device = std::make_shared<FileAudioDevice>(path, folder_ / "out.raw");
        AudioSession::shared().setDevice(device);
        return device;
    }

    // Records until the device has handed over all its input, then collects the batches that
    // reached the main thread.
    void recordAll(VocenAQRecorder& recorder, FileAudioDevice& device) {
        ASSERT_TRUE(recorder.StartRecord([this](const std::vector<std::uint8_t>& bytes, int n) {
            EXPECT_TRUE(platform::RunLoop::isMainThread());
            batches_.push_back({bytes, n});
        }));
        ASSERT_TRUE(device.waitForInputStall(10));
        platform::RunLoop::main().runUntilIdle();
    }

    std::vector<std::uint8_t> allFrames() const {
        std::vector<std::uint8_t> all;
        for (const auto& b : batches_) all.insert(all.end(), b.bytes.begin(), b.bytes.end());
        return all;
    }
    int frameTotal() const {
        int n = 0;
        for (const auto& b : batches_) n += b.frames;
        return n;
    }

    TemporaryFolder folder_;
    std::vector<Batch> batches_;
    std::vector<std::string> log_;
    VocenLogSink previousSink_;
};

TEST_F(VocenAudioEngineTest, OneBufferOfSpeechIsOneBatchOfFiveSpeechFrames) {
    auto device = inputFrom(testing_support::voicedTone(200, 0.1));
    VocenAQRecorder recorder;
    ASSERT_TRUE(recorder.Setup(0, true));
    recordAll(recorder, *device);
    recorder.StopRecord();
    ASSERT_EQ(batches_.size(), 1u);
    EXPECT_EQ(batches_[0].frames, 5);
    ASSERT_EQ(batches_[0].bytes.size(), 65u);
    for (std::size_t i = 0; i < 65; i += 13) EXPECT_EQ(batches_[0].bytes[i], 0x04) << i;
}

TEST_F(VocenAudioEngineTest, InputShortOfAWholeBufferEncodesWholeFramesOnly) {
    // 165 samples from a raw file: one frame; the 10 bytes after it are lost without a
    // voice changer to hold them.
    auto device = inputFrom(testing_support::voicedTone(200, 165.0 / 8000), /*wav=*/false);
    VocenAQRecorder recorder;
    ASSERT_TRUE(recorder.Setup(0, true));
    recordAll(recorder, *device);
    recorder.StopRecord();
    EXPECT_EQ(device->inputPosition(), 330u);
    ASSERT_EQ(batches_.size(), 1u);
    EXPECT_EQ(batches_[0].frames, 1);
    EXPECT_EQ(batches_[0].bytes.size(), 13u);
}

TEST_F(VocenAudioEngineTest, TwoSecondsWithoutVoiceChangerDecodeBackToTheTone) {
    Pcm tone = testing_support::voicedTone(250, 2.0);
    auto device = inputFrom(tone);
    VocenAQRecorder recorder;
    ASSERT_TRUE(recorder.Setup(0, true));
    recordAll(recorder, *device);
    recorder.StopRecord();
    EXPECT_FALSE(recorder.IsRunning());
    // One batch per 0.1 s buffer, five 20 ms frames in each.
    EXPECT_EQ(batches_.size(), 20u);
    EXPECT_EQ(frameTotal(), 100);
    auto frames = splitFrames(allFrames());
    ASSERT_EQ(frames.size(), 100u);
    for (const auto& f : frames) {
        ASSERT_EQ(f.size(), 13u);
        EXPECT_EQ(f[0], 0x04);
    }
    Pcm decoded = decodeAll(allFrames());
    ASSERT_EQ(decoded.size(), tone.size());
    // Past the codec's start-up, the energy and the pitch survive the 4.75 kbit/s coding.
    double in = testing_support::rms(tone, 4000);
    double out = testing_support::rms(decoded, 4000);
    EXPECT_GT(out, 0.3 * in);
    EXPECT_LT(out, 2.0 * in);
    EXPECT_NEAR(testing_support::dominantFrequency(decoded, 8000, 100, 1000, 4000), 250, 8);
}

TEST_F(VocenAudioEngineTest, PresetsShiftTheRecordedPitch) {
    const double base = 300;
    for (unsigned preset : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(preset);
        batches_.clear();
        auto device = inputFrom(testing_support::voicedTone(base, 2.0));
        VocenAQRecorder recorder;
        ASSERT_TRUE(recorder.Setup(0, true));
        auto option = VocenWhineOption::builtInOption(preset);
        EXPECT_EQ(recorder.SetPitchChange(option->pitch, option->tempo), 1);
        recordAll(recorder, *device);
        recorder.StopRecord();
        // The voice changer holds some audio back, so fewer frames come out, but the tempo is
        // kept: nearly all of the two seconds arrives.
        EXPECT_GT(frameTotal(), 80);
        EXPECT_LE(frameTotal(), 100);
        Pcm decoded = decodeAll(allFrames());
        double expected = base * std::pow(2.0, option->pitch / 12.0);
        // Searched up to half again above the expected pitch: above that the shifted second
        // harmonic can outweigh the fundamental, while the unshifted tone stays in range.
        double found =
            testing_support::dominantFrequency(decoded, 8000, 100, 1.5 * expected, 4000);
        EXPECT_NEAR(found, expected, expected * 0.04) << "pitch " << option->pitch;
        EXPECT_GT(testing_support::rms(decoded, 4000), 500);
    }
}

TEST_F(VocenAudioEngineTest, PresetZeroStillRoutesThroughTheVoiceChanger) {
    auto device = inputFrom(testing_support::voicedTone(300, 1.0));
    VocenAQRecorder recorder;
    ASSERT_TRUE(recorder.Setup(0, true));
    EXPECT_FALSE(recorder.HasPitchChange());
    auto option = VocenWhineOption::builtInOption(0);
    recorder.SetPitchChange(option->pitch, option->tempo);
    EXPECT_TRUE(recorder.HasPitchChange());
    recordAll(recorder, *device);
    recorder.StopRecord();
    // Held back by the voice changer's latency: fewer than the 50 frames of a direct recording,
    // and no batch is delivered without frames.
    EXPECT_LT(frameTotal(), 50);
    for (const auto& b : batches_) EXPECT_GT(b.frames, 0);
    EXPECT_NEAR(testing_support::dominantFrequency(decodeAll(allFrames()), 8000, 100, 1000, 2000),
                300, 10);
}

TEST_F(VocenAudioEngineTest, StoppingMidRecordingDropsTheRestAndARestartGoesOn) {
    auto device = inputFrom(testing_support::voicedTone(220, 3.0));
    device->setInputLimit(1600 * 7);  // 0.7 s, then the "microphone" waits
    VocenAQRecorder recorder;
    ASSERT_TRUE(recorder.Setup(0, true));
    recordAll(recorder, *device);
    EXPECT_TRUE(recorder.IsRunning());
    EXPECT_EQ(frameTotal(), 35);
    recorder.StopRecord();
    EXPECT_FALSE(recorder.IsRunning());

    // Audio that arrives after the stop is not recorded.
    device->setInputLimit(1600 * 12);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(device->inputPosition(), 1600u * 7);
    EXPECT_EQ(frameTotal(), 35);

    // The next recording picks up what the device hears from then on.
    recordAll(recorder, *device);
    recorder.StopRecord();
    EXPECT_EQ(device->inputPosition(), 1600u * 12);
    EXPECT_EQ(frameTotal(), 60);
}

TEST_F(VocenAudioEngineTest, RecorderRefusesToStartWithoutSetUp) {
    VocenAQRecorder recorder;
    EXPECT_FALSE(recorder.StartRecord(nullptr));
    EXPECT_FALSE(recorder.IsRunning());
    recorder.StopRecord();  // harmless
}

TEST_F(VocenAudioEngineTest, AWavFileOfAnotherRateCannotBeRecordedFrom) {
    std::string path = folder_ / "in.wav";
    ASSERT_TRUE(testing_support::writeWav(path, testing_support::sineTone(440, 0.5, 16000), 16000));
    AudioSession::shared().setDevice(std::make_shared<FileAudioDevice>(path, ""));
    VocenAQRecorder recorder;
    ASSERT_TRUE(recorder.Setup(0, true));
    EXPECT_FALSE(recorder.StartRecord(nullptr));
    EXPECT_FALSE(recorder.IsRunning());
    ASSERT_FALSE(log_.empty());
    EXPECT_EQ(log_.back(), "StartRecord error occurred");
    EXPECT_EQ(log_.front(), "Error: AudioQueueStart failed ('fmt?')");
}

// Serves a byte stream the way a voice file would: up to the asked length per pull, "late" (an
// empty block) for the first pulls when asked to, and 1 once everything is served.
class StreamSource : public VocenAudioPlayerCallBack {
  public:
    StreamSource(std::vector<std::uint8_t> bytes, int latePulls = 0)
        : bytes_(std::move(bytes)), late_(latePulls) {}
    int playDataCallback(std::vector<std::uint8_t>& data, int length) override {
        EXPECT_TRUE(platform::RunLoop::isMainThread());
        ++pulls;
        data.clear();
        if (late_ > 0) {
            --late_;
            return 0;
        }
        if (at_ >= bytes_.size()) return 1;
        std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), bytes_.size() - at_);
        data.assign(bytes_.begin() + at_, bytes_.begin() + at_ + n);
        at_ += n;
        return 0;
    }
    int pulls = 0;

  private:
    std::vector<std::uint8_t> bytes_;
    int late_;
    std::size_t at_ = 0;
};

class VocenAudioPlayerTest : public VocenAudioEngineTest {
  protected:
    void SetUp() override {
        VocenAudioEngineTest::SetUp();
        outPath_ = folder_ / "played.wav";
        device_ = std::make_shared<FileAudioDevice>("", outPath_, FileAudioDevice::FileType::Wav);
        AudioSession::shared().setDevice(device_);
        platform::NotificationCenter::defaultCenter().addObserver(
            this, VocenAQPlayer::kPlaybackQueueStopped, nullptr,
            [this](const platform::Notification&) { ++stoppedNotes_; });
    }
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        VocenAudioEngineTest::TearDown();
    }

    // Encodes a tone the way the recorder does, without a device.
    std::vector<std::uint8_t> amrOf(const Pcm& tone) {
        auto device = inputFrom(tone);
        VocenAQRecorder recorder;
        EXPECT_TRUE(recorder.Setup(0, true));
        recordAll(recorder, *device);
        recorder.StopRecord();
        AudioSession::shared().setDevice(device_);
        auto frames = allFrames();
        batches_.clear();
        return frames;
    }

    // Plays until the player asks to be stopped, stopping it as the kit does, with the clock
    // moved on in 0.1 s steps; gives up after the given span of audio time.
    void playToTheEnd(VocenAQPlayer& player, double limitSeconds = 30) {
        auto& loop = platform::RunLoop::main();
        startedAt_ = platform::Clock::now();
        ASSERT_EQ(player.Start(false, [&] {
                      ++stopRequests_;
                      stopRequestAt_ = platform::Clock::now();
                      player.Stop();
                  }),
                  0);
        EXPECT_TRUE(player.IsRunning());
        for (double t = 0; t < limitSeconds && stoppedNotes_ == 0; t += 0.1) loop.advance(0.1);
        loop.runUntilIdle();
    }

    Pcm played() {
        device_.reset();  // brings the WAV header up to date
        AudioSession::shared().setDevice(nullptr);
        std::string file = TemporaryFolder::readFile(outPath_);
        std::vector<std::uint8_t> bytes(file.begin(), file.end());
        EXPECT_GE(bytes.size(), 44u);
        EXPECT_EQ(file.compare(0, 4, "RIFF"), 0);
        return testing_support::pcmFromBytes(bytes, 44);
    }

    std::string outPath_;
    std::shared_ptr<FileAudioDevice> device_;
    int stoppedNotes_ = 0;
    int stopRequests_ = 0;
    double startedAt_ = 0;
    double stopRequestAt_ = 0;
};

TEST_F(VocenAudioPlayerTest, PlaysAnAmrStreamToTheDeviceAndStopsAtItsEnd) {
    auto stream = amrOf(testing_support::voicedTone(250, 1.0));
    ASSERT_EQ(stream.size(), 650u);
    auto source = std::make_shared<StreamSource>(stream);
    VocenAQPlayer player(source);
    playToTheEnd(player);
    EXPECT_EQ(stopRequests_, 1);
    EXPECT_EQ(stoppedNotes_, 1);
    EXPECT_FALSE(player.IsRunning());
    EXPECT_EQ(player.PacketsPerBuffer(), 16384u);
    // Every frame was decoded (position 1000 ms) ...
    EXPECT_EQ(player.DecodedFrameCount(), 50u);
    // ... and played: each 256-byte pull fills one buffer (19, 20 and 11 frames), and the stop
    // is asked for only once the last of them has sounded, a second after the start.
    EXPECT_NEAR(stopRequestAt_ - startedAt_, 1.0, 0.01);
    Pcm out = played();
    EXPECT_EQ(out.size(), 50u * 160u);
    EXPECT_NEAR(testing_support::dominantFrequency(out, 8000, 100, 1000, 1600), 250, 8);
    EXPECT_GT(testing_support::rms(out, 1600), 1000);
    // Nothing more is pulled once the end is known.
    int pulls = source->pulls;
    platform::RunLoop::main().advance(1);
    EXPECT_EQ(source->pulls, pulls);
}

TEST_F(VocenAudioPlayerTest, AnEmptySourceEndsWithoutPlayingAnything) {
    auto source = std::make_shared<StreamSource>(std::vector<std::uint8_t>{});
    VocenAQPlayer player(source);
    playToTheEnd(player);
    EXPECT_EQ(source->pulls, 1);
    EXPECT_EQ(stopRequests_, 1);
    EXPECT_EQ(stoppedNotes_, 1);
    EXPECT_EQ(player.DecodedFrameCount(), 0u);
    EXPECT_TRUE(played().empty());
}

TEST_F(VocenAudioPlayerTest, LateDataIsBridgedWithSilence) {
    auto stream = amrOf(testing_support::voicedTone(250, 0.4));
    auto source = std::make_shared<StreamSource>(stream, /*latePulls=*/2);
    VocenAQPlayer player(source);
    playToTheEnd(player);
    EXPECT_EQ(stoppedNotes_, 1);
    EXPECT_EQ(player.DecodedFrameCount(), 20u);
    Pcm out = played();
    // Two 0.1 s stretches of silence first, then the 19 frames of the first pull and the last
    // frame, which followed in a buffer of its own.
    ASSERT_EQ(out.size(), 1600u + 20u * 160u);
    EXPECT_EQ(testing_support::rms(out, 0, 1600), 0);
    EXPECT_GT(testing_support::rms(out, 1600), 1000);
}

TEST_F(VocenAudioPlayerTest, AnExplicitStopEndsPlaybackAndItCanStartAgain) {
    auto stream = amrOf(testing_support::voicedTone(250, 3.0));
    auto source = std::make_shared<StreamSource>(stream);
    VocenAQPlayer player(source);
    ASSERT_EQ(player.Start(false, [&] { ++stopRequests_; }), 0);
    platform::RunLoop::main().advance(0.5);
    EXPECT_TRUE(player.IsRunning());
    EXPECT_EQ(player.Stop(), 0);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(stoppedNotes_, 1);
    EXPECT_FALSE(player.IsRunning());
    EXPECT_EQ(stopRequests_, 0);
    std::uint32_t decoded = player.DecodedFrameCount();
    EXPECT_GT(decoded, 0u);
    EXPECT_LT(decoded, 150u);

    // A fresh start counts from zero again.
    ASSERT_EQ(player.Start(false, [&] { ++stopRequests_; }), 0);
    EXPECT_LE(player.DecodedFrameCount(), 60u);
    player.Stop();
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(stoppedNotes_, 2);
}

}  // namespace
