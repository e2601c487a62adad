#include "platform/services/MPMoviePlayerController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/AudioStreamBasicDescription.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/services/Device.h"
#include "platform/services/MediaLibrary.h"
#include "platform/services/MediaPipeline.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UIStyle.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace platform::ui {

namespace {

using Event = MediaPipelineListener::Event;
using Failure = MediaPipelineListener::Failure;

constexpr double kBarHeight = 44;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The media framework takes URIs: a file URL's path is decoded and encoded again (so a path
// given with or without escapes, Chinese names included, reaches the same file), a plain path
// becomes a file URI, and any other address goes as it is.
std::string mediaURI(const std::string& url) {
    std::string path;
    if (url.rfind("file://", 0) == 0) {
        std::string encoded = url.substr(7);
        for (std::size_t i = 0; i < encoded.size(); ++i) {
            if (encoded[i] == '%' && i + 2 < encoded.size() && hexValue(encoded[i + 1]) >= 0 &&
                hexValue(encoded[i + 2]) >= 0) {
                path += static_cast<char>(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2]));
                i += 2;
            } else {
                path += encoded[i];
            }
        }
    } else if (!url.empty() && url[0] == '/') {
        path = url;
    } else {
        return url;
    }
    static const char* kHex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

// "m:ss", or "h:mm:ss" from an hour on.
std::string clockText(double seconds) {
    const long total = std::max(0L, std::lround(std::floor(std::max(0.0, seconds))));
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

std::string failureText(Failure failure) {
    switch (failure) {
        case Failure::NotFound:
            return Device::localized("The video file cannot be found or read.",
                                     "找不到或无法读取视频文件。");
        case Failure::NotMedia:
            return Device::localized("The file is not a video this player can read.",
                                     "此文件不是此播放器可读取的视频。");
        case Failure::MissingCodec:
            return Device::localized("The decoder this video needs is not installed.",
                                     "未安装此视频所需的解码器。");
        default:
            return Device::localized("The video cannot be played.", "无法播放视频。");
    }
}

// Play and pause, drawn: a triangle while paused, two bars while playing, in the colours of
// the face's player.
class PlayPauseControl : public UIControl {
  public:
    using UIControl::UIControl;
    MoviePlayerLook look = UIStyle::current().moviePlayerLook();
    void setShowsPause(bool pause) {
        showsPause_ = pause;
        setNeedsDisplay();
    }
    bool showsPause() const { return showsPause_; }
    std::string displayedText() const override { return showsPause_ ? "Pause" : "Play"; }
    void drawRect(const Rect&) override {
        auto* gc = graphics::GraphicsContext::current();
        if (!gc) return;
        const Rect b = bounds();
        const double s = std::min(b.size.width, b.size.height) * 0.45;
        const double x = b.midX() - s / 2, y = b.midY() - s / 2;
        gc->setFillColor(!isEnabled()      ? look.controlDisabled
                         : isHighlighted() ? look.controlPressed
                                           : look.control);
        if (showsPause_) {
            gc->fillRect(Rect(x, y, s * 0.35, s));
            gc->fillRect(Rect(x + s * 0.65, y, s * 0.35, s));
        } else {
            gc->beginPath();
            gc->moveTo(x + s * 0.1, y);
            gc->addLineTo(x + s, y + s / 2);
            gc->addLineTo(x + s * 0.1, y + s);
            gc->closePath();
            gc->fillPath();
        }
    }

  private:
    bool showsPause_ = false;
};

// One of the player's control bars: its face and its controls' colours are the face's
// player's, asked at each drawing (before the controls on it draw themselves).
class MovieBar : public UIView {
  public:
    explicit MovieBar(bool top) : top_(top) {}
    std::function<void(const MoviePlayerLook&)> dress;
    void drawRect(const Rect&) override {
        const UIStyle& style = UIStyle::current();
        if (dress) dress(style.moviePlayerLook());
        if (auto* gc = graphics::GraphicsContext::current())
            style.drawMoviePlayerBar(*gc, bounds(), top_);
    }

  private:
    bool top_;
};

// The player's view: lays its parts out whenever its size changes.
class MovieView : public UIView {
  public:
    using UIView::UIView;
    std::function<void()> layout;
    void layoutSubviews() override {
        if (layout) layout();
    }
};

}  // namespace

// Receives the pipeline's reports on its threads and hands them to the main run loop.
class MoviePipelineBridge final : public MediaPipelineListener {
  public:
    explicit MoviePipelineBridge(std::weak_ptr<MPMoviePlayerController::Impl> owner,
                                 std::shared_ptr<audio::AudioDevice> device)
        : owner_(std::move(owner)), device_(std::move(device)) {}

    void videoFrame(MediaVideoFrame frame) override;
    void audioFormat(int sampleRate, int channels) override {
        std::lock_guard lock(audioMutex_);
        if (!device_) return;
        if (outputOpen_) device_->closeOutput();
        audio::AudioStreamBasicDescription format;
        format.sampleRate = sampleRate;
        format.formatID = audio::kFormatLinearPCM;
        format.formatFlags = audio::kFormatFlagIsSignedInteger | audio::kFormatFlagIsPacked;
        format.channelsPerFrame = static_cast<std::uint32_t>(channels);
        format.bitsPerChannel = 16;
        format.bytesPerFrame = format.bytesPerPacket = 2 * format.channelsPerFrame;
        format.framesPerPacket = 1;
        outputOpen_ = device_->openOutput(format) == audio::kStatusOK;
        if (!outputOpen_)
            log("MPMoviePlayerController: the sound device refused the video's sound");
    }
    void audioSamples(const std::uint8_t* data, std::size_t size, double) override {
        std::lock_guard lock(audioMutex_);
        if (outputOpen_) device_->write(data, size);
    }
    void event(Event event, Failure failure, const std::string& detail) override;

    // Main thread, once the pipeline is gone.
    void closeAudio() {
        std::lock_guard lock(audioMutex_);
        if (outputOpen_) device_->closeOutput();
        outputOpen_ = false;
    }
    std::optional<MediaVideoFrame> takeFrame() {
        std::lock_guard lock(frameMutex_);
        framePosted_ = false;
        auto frame = std::move(pending_);
        pending_.reset();
        return frame;
    }

  private:
    std::weak_ptr<MPMoviePlayerController::Impl> owner_;
    std::shared_ptr<audio::AudioDevice> device_;
    std::mutex audioMutex_;
    bool outputOpen_ = false;
    std::mutex frameMutex_;
    std::optional<MediaVideoFrame> pending_;
    bool framePosted_ = false;
};

struct MPMoviePlayerController::Impl : std::enable_shared_from_this<Impl> {
    MPMoviePlayerController* owner = nullptr;
    std::string url;
    std::shared_ptr<MoviePipelineBridge> bridge;
    std::unique_ptr<MediaPipeline> pipeline;
    Phase phase = Phase::Idle;
    MPMoviePlaybackState state = MPMoviePlaybackState::Stopped;
    unsigned load = MPMovieLoadStateUnknown;
    MPMovieScalingMode scaling = MPMovieScalingMode::AspectFit;
    bool wantPlay = false;
    bool finished = false;
    double duration = 0;
    double position = 0;
    std::string error;
    std::uint64_t pictures = 0;
    std::function<void()> doneAction;

    std::shared_ptr<MovieView> view;
    std::shared_ptr<UIImageView> picture;
    std::shared_ptr<MovieBar> topBar, bottomBar;
    std::shared_ptr<UIButton> doneButton;
    std::shared_ptr<UILabel> elapsed, remaining, message;
    std::shared_ptr<UISlider> scrubber;
    std::shared_ptr<PlayPauseControl> playPause;
    std::shared_ptr<UIActivityIndicatorView> spinner;
    bool controlsShown = true;
    std::shared_ptr<Timer> hideTimer;

    ~Impl() {
        if (hideTimer) hideTimer->invalidate();
        release();
    }

    void post(const char* name, Value userInfo = {}) {
        NotificationCenter::defaultCenter().post(name, owner, std::move(userInfo));
    }
    void setState(MPMoviePlaybackState s) {
        if (state == s) return;
        state = s;
        post(MPMoviePlayerPlaybackStateDidChangeNotification);
    }
    void setLoad(unsigned l) {
        if (load == l) return;
        load = l;
        post(MPMoviePlayerLoadStateDidChangeNotification);
    }
    void finish(MPMovieFinishReason reason) {
        if (finished) return;
        finished = true;
        Value info = Value::dictionary(
            {{MPMoviePlayerPlaybackDidFinishReasonUserInfoKey, static_cast<int>(reason)}});
        if (reason == MPMovieFinishReason::PlaybackError) info.set("error", error);
        post(MPMoviePlayerPlaybackDidFinishNotification, std::move(info));
    }

    // Stops decoding and joins the pipeline's threads; the bridge's queued reports then find
    // nothing to act on.
    void release() {
        if (!pipeline) return;
        pipeline.reset();
        if (bridge) bridge->closeAudio();
        bridge.reset();
    }

    void makeView() {
        view = std::make_shared<MovieView>(Rect(0, 0, 320, 480));
        view->setBackgroundColor(UIColor::black());
        view->setClipsToBounds(true);
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                  UIViewAutoresizingFlexibleHeight);
        picture = std::make_shared<UIImageView>();
        picture->setClipsToBounds(true);
        picture->setUserInteractionEnabled(true);
        picture->setAccessibilityLabel("Video");
        view->addSubview(picture);

        topBar = std::make_shared<MovieBar>(true);
        doneButton = UIButton::buttonWithType(UIButtonType::Custom);
        doneButton->setTitle(Device::localized("Done", "完成"), UIControlStateNormal);
        doneButton->titleLabel()->setFont(UIFont::boldSystemFont(13));
        doneButton->layer().setCornerRadius(5);
        topBar->addSubview(doneButton);
        elapsed = makeTimeLabel(TextAlignment::Right);
        remaining = makeTimeLabel(TextAlignment::Left);
        topBar->addSubview(elapsed);
        topBar->addSubview(remaining);
        scrubber = std::make_shared<UISlider>();
        scrubber->setContinuous(false);
        scrubber->setAccessibilityLabel("Scrubber");
        scrubber->setEnabled(false);
        topBar->addSubview(scrubber);
        view->addSubview(topBar);

        bottomBar = std::make_shared<MovieBar>(false);
        playPause = std::make_shared<PlayPauseControl>(Rect(0, 0, 44, 44));
        playPause->setAccessibilityLabel("Play/Pause");
        bottomBar->addSubview(playPause);
        view->addSubview(bottomBar);

        spinner =
            std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
        spinner->setHidesWhenStopped(true);
        view->addSubview(spinner);
        message = UILabel::create();
        message->setTextColor(UIColor::whiteColor());
        message->setBackgroundColor(UIColor::clear());
        message->setFont(UIFont::systemFont(16));
        message->setTextAlignment(TextAlignment::Center);
        message->setNumberOfLines(0);
        message->setHidden(true);
        view->addSubview(message);

        std::weak_ptr<Impl> weak = weak_from_this();
        dress(UIStyle::current().moviePlayerLook());
        auto dressed = [weak](const MoviePlayerLook& look) {
            if (auto self = weak.lock()) self->dress(look);
        };
        topBar->dress = dressed;
        bottomBar->dress = dressed;
        view->layout = [weak] {
            if (auto self = weak.lock()) self->layout();
        };
        doneButton->addAction(
            [weak](UIControl&) {
                if (auto self = weak.lock()) self->owner->done();
            },
            UIControlEventTouchUpInside);
        playPause->addAction(
            [weak](UIControl&) {
                auto self = weak.lock();
                if (!self) return;
                if (self->phase == Phase::Playing ||
                    (self->phase == Phase::Loading && self->wantPlay))
                    self->owner->pause();
                else
                    self->owner->play();
                self->showControls();
            },
            UIControlEventTouchUpInside);
        scrubber->addAction(
            [weak](UIControl&) {
                if (auto self = weak.lock()) self->scrubbed();
            },
            UIControlEventValueChanged);
        scrubber->addAction(
            [weak](UIControl&) {
                if (auto self = weak.lock()) self->showControls();
            },
            UIControlEventTouchDown);
        auto tap = std::make_shared<UITapGestureRecognizer>();
        tap->addAction([weak](UIGestureRecognizer&) {
            if (auto self = weak.lock()) self->pictureTapped();
        });
        picture->addGestureRecognizer(tap);
        applyScaling();
        refresh();
    }

    // The controls on the bars in the colours of `look`; what already has them is left alone,
    // so that drawing again changes nothing.
    void dress(const MoviePlayerLook& look) {
        if (doneButton->titleColorForState(UIControlStateNormal) != look.button)
            doneButton->setTitleColor(look.button, UIControlStateNormal);
        if (doneButton->titleColorForState(UIControlStateHighlighted) != look.buttonPressed)
            doneButton->setTitleColor(look.buttonPressed, UIControlStateHighlighted);
        CALayer& outline = doneButton->layer();
        outline.setBorderWidth(look.buttonBorder);
        outline.setBorderColor(look.buttonBorder > 0 ? std::optional<UIColor>(look.buttonBorderColour)
                                                     : std::nullopt);
        elapsed->setTextColor(look.text);
        remaining->setTextColor(look.text);
        scrubber->setMinimumTrackTintColor(look.trackPlayed);
        scrubber->setMaximumTrackTintColor(look.trackLeft);
        playPause->look = look;
    }

    static std::shared_ptr<UILabel> makeTimeLabel(TextAlignment alignment) {
        auto label = UILabel::create();
        label->setBackgroundColor(UIColor::clear());
        label->setFont(UIFont::systemFont(12));
        label->setTextAlignment(alignment);
        return label;
    }

    void layout() {
        const Rect b = view->bounds();
        const double w = b.size.width, h = b.size.height;
        picture->setFrame(Rect(0, 0, w, h));
        topBar->setFrame(Rect(0, 0, w, kBarHeight));
        doneButton->setFrame(Rect(6, 7, 58, 30));
        elapsed->setFrame(Rect(64, 12, 44, 20));
        remaining->setFrame(Rect(w - 50, 12, 46, 20));
        scrubber->setFrame(Rect(112, 10, std::max(0.0, w - 112 - 56), 24));
        bottomBar->setFrame(Rect(0, h - kBarHeight - 10, w, kBarHeight + 10));
        playPause->setFrame(Rect(w / 2 - 22, 5, 44, 44));
        spinner->sizeToFit();
        spinner->setCenter(Point{w / 2, h / 2});
        message->setFrame(Rect(20, h / 2 - 60, std::max(0.0, w - 40), 120));
    }

    void applyScaling() {
        if (!picture) return;
        switch (scaling) {
            case MPMovieScalingMode::None:
                picture->setContentMode(graphics::ContentMode::Center);
                break;
            case MPMovieScalingMode::AspectFit:
                picture->setContentMode(graphics::ContentMode::ScaleAspectFit);
                break;
            case MPMovieScalingMode::AspectFill:
                picture->setContentMode(graphics::ContentMode::ScaleAspectFill);
                break;
            case MPMovieScalingMode::Fill:
                picture->setContentMode(graphics::ContentMode::ScaleToFill);
                break;
        }
        picture->setNeedsDisplay();
    }

    // What the controls show for the phase and the time.
    void refresh() {
        if (!view) return;
        playPause->setShowsPause(phase == Phase::Playing || (phase == Phase::Loading && wantPlay));
        playPause->setEnabled(phase != Phase::Failed && phase != Phase::Closed);
        if (phase == Phase::Loading) {
            spinner->startAnimating();
        } else {
            spinner->stopAnimating();
        }
        message->setHidden(error.empty());
        message->setText(error.empty() ? ""
                                      : Device::localized("This video cannot be played.",
                                                          "无法播放此视频。") +
                                            "\n" + error);
        scrubber->setEnabled(duration > 0 && pipeline != nullptr);
        if (duration > 0) scrubber->setMaximumValue(duration);
        if (!scrubber->isTracking()) scrubber->setValue(position);
        const double shown = scrubber->isTracking() ? scrubber->value() : position;
        elapsed->setText(clockText(shown));
        remaining->setText("-" + clockText(std::max(0.0, duration - shown)));
        topBar->setHidden(!controlsShown);
        bottomBar->setHidden(!controlsShown);
    }

    void showControls() {
        controlsShown = true;
        scheduleHide();
        refresh();
    }
    void scheduleHide() {
        if (hideTimer) hideTimer->invalidate();
        hideTimer.reset();
        if (phase != Phase::Playing || !controlsShown) return;
        std::weak_ptr<Impl> weak = weak_from_this();
        hideTimer = Timer::scheduled(kControlsHideDelay, false, [weak](Timer&) {
            auto self = weak.lock();
            if (!self || self->phase != Phase::Playing) return;
            self->controlsShown = false;
            self->refresh();
        });
    }
    void pictureTapped() {
        if (controlsShown) {
            // At the end, on an error and while paused the controls stay.
            if (phase != Phase::Playing) return;
            controlsShown = false;
            if (hideTimer) hideTimer->invalidate();
            refresh();
        } else {
            showControls();
        }
    }
    void scrubbed() {
        if (!pipeline) return;
        position = scrubber->value();
        if (phase == Phase::Ended) {
            // Seeking back from the end shows that picture, paused.
            phase = Phase::Paused;
            wantPlay = false;
            finished = false;
            pipeline->pause();
            setState(MPMoviePlaybackState::Paused);
        }
        pipeline->seek(position);
        showControls();
    }

    bool ensurePipeline() {
        if (pipeline) return true;
        if (phase == Phase::Failed || phase == Phase::Closed) return false;
        if (!view) makeView();
        bridge = std::make_shared<MoviePipelineBridge>(weak_from_this(),
                                                       audio::AudioSession::shared().device());
        std::string why;
        pipeline = MediaLibrary::createPipeline(mediaURI(url), *bridge, &why);
        if (!pipeline) {
            bridge.reset();
            fail(Failure::Other, why);
            return false;
        }
        phase = Phase::Loading;
        refresh();
        return true;
    }

    void fail(Failure failure, const std::string& detail) {
        log("MPMoviePlayerController: cannot play " + url + ": " + detail);
        error = failureText(failure);
        phase = Phase::Failed;
        wantPlay = false;
        release();
        controlsShown = true;
        if (hideTimer) hideTimer->invalidate();
        setState(MPMoviePlaybackState::Stopped);
        refresh();
        finish(MPMovieFinishReason::PlaybackError);
    }

    void handle(Event event, Failure failure, const std::string& detail) {
        if (!pipeline && event != Event::Failed) return;
        switch (event) {
            case Event::Prerolled:
                duration = std::max(0.0, pipeline->duration());
                setLoad(MPMovieLoadStatePlayable | MPMovieLoadStatePlaythroughOK);
                if (wantPlay) {
                    pipeline->play();
                } else if (phase == Phase::Loading) {
                    phase = Phase::Paused;
                }
                break;
            case Event::Playing:
                if (!wantPlay) break;
                if (duration <= 0) duration = std::max(0.0, pipeline->duration());
                phase = Phase::Playing;
                scheduleHide();
                break;
            case Event::Paused:
                if (phase == Phase::Playing) phase = Phase::Paused;
                break;
            case Event::Ended:
                phase = Phase::Ended;
                wantPlay = false;
                if (duration > 0) position = duration;
                controlsShown = true;
                if (hideTimer) hideTimer->invalidate();
                setState(MPMoviePlaybackState::Stopped);
                refresh();
                finish(MPMovieFinishReason::PlaybackEnded);
                break;
            case Event::Failed:
                if (phase == Phase::Failed || phase == Phase::Closed) return;
                fail(failure, detail);
                return;
            case Event::SeekDone:
                if (const double at = pipeline->position(); at >= 0) position = at;
                break;
        }
        refresh();
    }

    void show(MediaVideoFrame frame) {
        if (!pipeline || !picture) return;
        const int w = frame.width, h = frame.height;
        auto image = graphics::Image::wrap(w, h, std::move(frame.pixels), 1.0,
                                           graphics::ImageOrientation::Up, true);
        if (!image) return;
        picture->setImage(std::move(image));
        ++pictures;
        if (frame.seconds >= 0) position = frame.seconds;
        refresh();
    }
};

void MoviePipelineBridge::videoFrame(MediaVideoFrame frame) {
    std::lock_guard lock(frameMutex_);
    pending_ = std::move(frame);
    if (framePosted_) return;
    framePosted_ = true;
    // The newest picture waits in pending_; a loop slower than the video skips the others.
    RunLoop::main().post([owner = owner_] {
        auto impl = owner.lock();
        if (!impl || !impl->bridge) return;
        if (auto frame = impl->bridge->takeFrame()) impl->show(std::move(*frame));
    });
}

void MoviePipelineBridge::event(Event event, Failure failure, const std::string& detail) {
    RunLoop::main().post([owner = owner_, event, failure, detail] {
        if (auto impl = owner.lock()) impl->handle(event, failure, detail);
    });
}

MPMoviePlayerController::MPMoviePlayerController(std::string contentURL)
    : impl_(std::make_shared<Impl>()) {
    impl_->owner = this;
    impl_->url = std::move(contentURL);
}

std::shared_ptr<MPMoviePlayerController> MPMoviePlayerController::create(std::string contentURL) {
    return std::shared_ptr<MPMoviePlayerController>(
        new MPMoviePlayerController(std::move(contentURL)));
}

MPMoviePlayerController::~MPMoviePlayerController() { impl_->release(); }

const std::string& MPMoviePlayerController::contentURL() const { return impl_->url; }

std::shared_ptr<UIView> MPMoviePlayerController::view() {
    if (!impl_->view) impl_->makeView();
    return impl_->view;
}

void MPMoviePlayerController::prepareToPlay() { impl_->ensurePipeline(); }

void MPMoviePlayerController::play() {
    Impl& d = *impl_;
    if (d.phase == Phase::Failed || d.phase == Phase::Closed) return;
    d.wantPlay = true;
    if (!d.ensurePipeline()) return;
    if (d.phase == Phase::Ended) {
        // Again from the start; the pipeline stayed in its playing state at the end.
        d.finished = false;
        d.position = 0;
        d.pipeline->seek(0);
        d.phase = Phase::Playing;
        d.scheduleHide();
    }
    if (d.phase != Phase::Loading) d.pipeline->play();
    d.setState(MPMoviePlaybackState::Playing);
    d.refresh();
}

void MPMoviePlayerController::pause() {
    Impl& d = *impl_;
    d.wantPlay = false;
    if (!d.pipeline) return;
    d.pipeline->pause();
    if (d.phase == Phase::Playing) d.phase = Phase::Paused;
    if (d.hideTimer) d.hideTimer->invalidate();
    d.controlsShown = true;
    d.setState(MPMoviePlaybackState::Paused);
    d.refresh();
}

void MPMoviePlayerController::stop() {
    Impl& d = *impl_;
    d.wantPlay = false;
    d.release();
    if (d.hideTimer) d.hideTimer->invalidate();
    if (d.phase != Phase::Failed) d.phase = Phase::Closed;
    d.setState(MPMoviePlaybackState::Stopped);
    d.refresh();
}

double MPMoviePlayerController::currentPlaybackTime() const { return impl_->position; }

void MPMoviePlayerController::setCurrentPlaybackTime(double seconds) {
    if (!impl_->pipeline) return;
    impl_->position = std::max(0.0, seconds);
    impl_->pipeline->seek(impl_->position);
    impl_->refresh();
}

double MPMoviePlayerController::duration() const { return impl_->duration; }
MPMoviePlaybackState MPMoviePlayerController::playbackState() const { return impl_->state; }
unsigned MPMoviePlayerController::loadState() const { return impl_->load; }
MPMovieScalingMode MPMoviePlayerController::scalingMode() const { return impl_->scaling; }

void MPMoviePlayerController::setScalingMode(MPMovieScalingMode mode) {
    impl_->scaling = mode;
    impl_->applyScaling();
}

MPMoviePlayerController::Phase MPMoviePlayerController::phase() const { return impl_->phase; }
std::string MPMoviePlayerController::errorMessage() const { return impl_->error; }
bool MPMoviePlayerController::areControlsShown() const { return impl_->controlsShown; }
bool MPMoviePlayerController::hasPipeline() const { return impl_->pipeline != nullptr; }
std::uint64_t MPMoviePlayerController::picturesShown() const { return impl_->pictures; }

void MPMoviePlayerController::setDoneAction(std::function<void()> action) {
    impl_->doneAction = std::move(action);
}

void MPMoviePlayerController::done() {
    auto keep = shared_from_this();
    stop();
    impl_->finish(MPMovieFinishReason::UserExited);
    if (auto action = impl_->doneAction) action();
}

}  // namespace platform::ui
