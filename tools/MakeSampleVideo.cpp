// Makes the sample chapter video from GStreamer's test sources, so that no third-party file is
// needed: SMPTE colour bars with a bouncing ball at the middle of the bottom quarter, and a
// 440 Hz tone, as H.264 and AAC in MP4 (the usual chapter format).
//
//   make_sample_video OUTPUT [WIDTH HEIGHT SECONDS [FRAMES_PER_SECOND]]
//
// Defaults: 320 x 240, 4 s, 25 frames a second. Exit status 0 when the file is complete.
#include <gst/gst.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: %s OUTPUT [WIDTH HEIGHT SECONDS [FRAMES_PER_SECOND]]\n",
                     argv[0]);
        return 2;
    }
    const std::string output = argv[1];
    const int width = argc > 2 ? std::atoi(argv[2]) : 320;
    const int height = argc > 3 ? std::atoi(argv[3]) : 240;
    const double seconds = argc > 4 ? std::atof(argv[4]) : 4;
    const int rate = argc > 5 ? std::atoi(argv[5]) : 25;
    if (width < 16 || height < 16 || seconds <= 0 || rate <= 0 || output.empty()) {
        std::fprintf(stderr, "make_sample_video: bad size, length or rate\n");
        return 2;
    }
    gst_init(nullptr, nullptr);
    const int frames = static_cast<int>(seconds * rate + 0.5);
    const int blocks = static_cast<int>(seconds * 100 + 0.5);  // 10 ms of sound each
    const int ballWidth = width / 4 / 2 * 2, ballHeight = height / 4 / 2 * 2;
    gchar* location = g_strescape(output.c_str(), nullptr);
    gchar* description = g_strdup_printf(
        "videotestsrc pattern=smpte num-buffers=%d ! "
        "video/x-raw,width=%d,height=%d,framerate=%d/1 ! "
        "compositor name=mix background=black sink_1::xpos=%d sink_1::ypos=%d ! "
        "video/x-raw,width=%d,height=%d ! videoconvert ! video/x-raw,format=I420 ! "
        "x264enc speed-preset=ultrafast key-int-max=%d ! mp4mux name=mux ! "
        "filesink location=\"%s\" "
        "videotestsrc pattern=ball num-buffers=%d ! "
        "video/x-raw,width=%d,height=%d,framerate=%d/1 ! mix. "
        "audiotestsrc wave=sine freq=440 volume=0.5 samplesperbuffer=441 num-buffers=%d ! "
        "audio/x-raw,rate=44100,channels=2 ! audioconvert ! avenc_aac ! mux.",
        frames, width, height, rate, (width - ballWidth) / 4 * 2, height - ballHeight, width,
        height, rate, location, frames, ballWidth, ballHeight, rate, blocks);
    g_free(location);
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description, &error);
    g_free(description);
    if (!pipeline || error) {
        std::fprintf(stderr, "make_sample_video: %s\n", error ? error->message : "no pipeline");
        return 1;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 120 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    int status = 0;
    if (!message) {
        std::fprintf(stderr, "make_sample_video: no end after 120 s\n");
        status = 1;
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* failure = nullptr;
        gst_message_parse_error(message, &failure, nullptr);
        std::fprintf(stderr, "make_sample_video: %s\n", failure ? failure->message : "error");
        if (failure) g_error_free(failure);
        status = 1;
    }
    if (message) gst_message_unref(message);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(pipeline);
    gst_deinit();
    return status;
}
