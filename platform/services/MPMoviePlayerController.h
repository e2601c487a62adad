#pragma once
// MPMoviePlayerController: the platform's movie player. It plays a file URL or an http(s) URL
// and shows it in its view: the pictures (laid out by the scaling mode; aspect fill crops to
// fill the view) with the platform's controls over them: a Done button, the elapsed time, a
// scrubber that seeks where the finger lifts, the remaining time, and play/pause. The controls
// hide after a few seconds of playing (on the run loop's clock) and come back at a tap on the
// picture. At the end the last picture stays with the controls; a media that cannot be played
// (a missing file, bytes that are no video, a decoder that is not installed) shows a message
// on the player and writes a line to the log, and Done still closes it.
//
// Decoding runs on the media library (MediaLibrary.h, loaded only when the first player asks
// for a pipeline), in real time on the library's threads; pictures and events reach the player
// on the main run loop, the newest picture only when the loop is slower than the video. Sound
// goes to the audio session's device (the sound server when one answered at launch, else the
// silent device), paced by the pipeline's clock.
//
// Notifications (object: the player): playback state and load state changes, and the finished
// notification whose user info holds the reason (0 ended, 1 error, 2 the member exited) and,
// for an error, the message under "error". Main thread only.

#include <functional>
#include <memory>
#include <string>

namespace platform::ui {

class UIView;

enum class MPMovieScalingMode { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };
enum class MPMoviePlaybackState {
    Stopped = 0,
    Playing = 1,
    Paused = 2,
    Interrupted = 3,
    SeekingForward = 4,
    SeekingBackward = 5
};
enum MPMovieLoadState : unsigned {
    MPMovieLoadStateUnknown = 0,
    MPMovieLoadStatePlayable = 1 << 0,
    MPMovieLoadStatePlaythroughOK = 1 << 1,
    MPMovieLoadStateStalled = 1 << 2,
};
enum class MPMovieFinishReason { PlaybackEnded = 0, PlaybackError = 1, UserExited = 2 };

inline constexpr const char* MPMoviePlayerPlaybackDidFinishNotification =
    "MPMoviePlayerPlaybackDidFinishNotification";
inline constexpr const char* MPMoviePlayerPlaybackDidFinishReasonUserInfoKey =
    "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";
inline constexpr const char* MPMoviePlayerPlaybackStateDidChangeNotification =
    "MPMoviePlayerPlaybackStateDidChangeNotification";
inline constexpr const char* MPMoviePlayerLoadStateDidChangeNotification =
    "MPMoviePlayerLoadStateDidChangeNotification";

class MPMoviePlayerController : public std::enable_shared_from_this<MPMoviePlayerController> {
  public:
    // What the player is doing, as its view shows it.
    enum class Phase { Idle, Loading, Playing, Paused, Ended, Failed, Closed };
    // Seconds of playing after which the controls hide.
    static constexpr double kControlsHideDelay = 5.0;

    static std::shared_ptr<MPMoviePlayerController> create(std::string contentURL);
    ~MPMoviePlayerController();
    MPMoviePlayerController(const MPMoviePlayerController&) = delete;
    MPMoviePlayerController& operator=(const MPMoviePlayerController&) = delete;

    const std::string& contentURL() const;
    // The player's view: black, the pictures and the controls; made on first use.
    std::shared_ptr<UIView> view();

    // Makes the pipeline (loading the media library on first use) and shows the first picture.
    void prepareToPlay();
    void play();
    void pause();
    // Stops and lets the pipeline go; the finished notification says the member exited when
    // playback had not ended or failed before.
    void stop();

    double currentPlaybackTime() const;
    void setCurrentPlaybackTime(double seconds);
    // Seconds; 0 while unknown.
    double duration() const;
    MPMoviePlaybackState playbackState() const;
    unsigned loadState() const;
    MPMovieScalingMode scalingMode() const;
    void setScalingMode(MPMovieScalingMode mode);

    Phase phase() const;
    // The message shown when the media cannot be played; empty otherwise.
    std::string errorMessage() const;
    bool areControlsShown() const;
    // Whether a pipeline exists now (it is let go at Done, at stop() and on an error).
    bool hasPipeline() const;
    // How many pictures have reached the view (for benchmarks and tests).
    std::uint64_t picturesShown() const;

    // What the Done button (and Escape in the window) does after stopping; the player screen
    // dismisses itself here.
    void setDoneAction(std::function<void()> action);
    // The Done button's action.
    void done();

    struct Impl;

  private:
    explicit MPMoviePlayerController(std::string contentURL);
    std::shared_ptr<Impl> impl_;
};

}  // namespace platform::ui
