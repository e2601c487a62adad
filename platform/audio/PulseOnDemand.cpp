// The sound server's client libraries on demand: the program is not linked against libpulse
// and libpulse-simple (nor the codec, D-Bus and X libraries they pull in). These definitions of
// the functions PulseAudioDevice calls load the library the first time one of them runs and
// hand the call on, so the launch spends nothing on them until the sound server is asked for.
// They are hidden: the libraries' own calls between their functions never come back here.
//
// Should a library not load (the reason is logged), no main loop, context or stream is made,
// which the callers take as "no sound server".
#pragma GCC visibility push(hidden)
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/simple.h>
#pragma GCC visibility pop

#include "platform/foundation/LazyLibrary.h"

namespace {

platform::LazyLibrary& libpulse() {
    static auto* library = new platform::LazyLibrary("libpulse.so.0");
    return *library;
}

platform::LazyLibrary& libpulseSimple() {
    static auto* library = new platform::LazyLibrary("libpulse-simple.so.0");
    return *library;
}

}  // namespace

#define PELMAR_PULSE_FORWARD(library, name)                                               \
    static const auto forward = reinterpret_cast<decltype(&::name)>(library().symbol(#name))

extern "C" {

pa_mainloop* pa_mainloop_new(void) {
    PELMAR_PULSE_FORWARD(libpulse, pa_mainloop_new);
    return forward ? forward() : nullptr;
}

void pa_mainloop_free(pa_mainloop* m) {
    PELMAR_PULSE_FORWARD(libpulse, pa_mainloop_free);
    if (forward) forward(m);
}

pa_mainloop_api* pa_mainloop_get_api(pa_mainloop* m) {
    PELMAR_PULSE_FORWARD(libpulse, pa_mainloop_get_api);
    return forward ? forward(m) : nullptr;
}

int pa_mainloop_prepare(pa_mainloop* m, int timeout) {
    PELMAR_PULSE_FORWARD(libpulse, pa_mainloop_prepare);
    return forward ? forward(m, timeout) : -1;
}

int pa_mainloop_poll(pa_mainloop* m) {
    PELMAR_PULSE_FORWARD(libpulse, pa_mainloop_poll);
    return forward ? forward(m) : -1;
}

int pa_mainloop_dispatch(pa_mainloop* m) {
    PELMAR_PULSE_FORWARD(libpulse, pa_mainloop_dispatch);
    return forward ? forward(m) : -1;
}

pa_context* pa_context_new(pa_mainloop_api* mainloop, const char* name) {
    PELMAR_PULSE_FORWARD(libpulse, pa_context_new);
    return forward ? forward(mainloop, name) : nullptr;
}

int pa_context_connect(pa_context* c, const char* server, pa_context_flags_t flags,
                       const pa_spawn_api* api) {
    PELMAR_PULSE_FORWARD(libpulse, pa_context_connect);
    return forward ? forward(c, server, flags, api) : -1;
}

void pa_context_disconnect(pa_context* c) {
    PELMAR_PULSE_FORWARD(libpulse, pa_context_disconnect);
    if (forward) forward(c);
}

void pa_context_unref(pa_context* c) {
    PELMAR_PULSE_FORWARD(libpulse, pa_context_unref);
    if (forward) forward(c);
}

pa_context_state_t pa_context_get_state(const pa_context* c) {
    PELMAR_PULSE_FORWARD(libpulse, pa_context_get_state);
    return forward ? forward(c) : PA_CONTEXT_FAILED;
}

int pa_context_errno(const pa_context* c) {
    PELMAR_PULSE_FORWARD(libpulse, pa_context_errno);
    return forward ? forward(c) : PA_ERR_NOTSUPPORTED;
}

const char* pa_context_get_server(const pa_context* c) {
    PELMAR_PULSE_FORWARD(libpulse, pa_context_get_server);
    return forward ? forward(c) : nullptr;
}

const char* pa_strerror(int error) {
    PELMAR_PULSE_FORWARD(libpulse, pa_strerror);
    return forward ? forward(error) : "the sound server's client library could not be loaded";
}

pa_simple* pa_simple_new(const char* server, const char* name, pa_stream_direction_t dir,
                         const char* dev, const char* streamName, const pa_sample_spec* ss,
                         const pa_channel_map* map, const pa_buffer_attr* attr, int* error) {
    PELMAR_PULSE_FORWARD(libpulseSimple, pa_simple_new);
    if (!forward) {
        if (error) *error = PA_ERR_NOTSUPPORTED;
        return nullptr;
    }
    return forward(server, name, dir, dev, streamName, ss, map, attr, error);
}

void pa_simple_free(pa_simple* s) {
    PELMAR_PULSE_FORWARD(libpulseSimple, pa_simple_free);
    if (forward) forward(s);
}

int pa_simple_read(pa_simple* s, void* data, size_t bytes, int* error) {
    PELMAR_PULSE_FORWARD(libpulseSimple, pa_simple_read);
    return forward ? forward(s, data, bytes, error) : -1;
}

int pa_simple_write(pa_simple* s, const void* data, size_t bytes, int* error) {
    PELMAR_PULSE_FORWARD(libpulseSimple, pa_simple_write);
    return forward ? forward(s, data, bytes, error) : -1;
}

int pa_simple_drain(pa_simple* s, int* error) {
    PELMAR_PULSE_FORWARD(libpulseSimple, pa_simple_drain);
    return forward ? forward(s, error) : -1;
}

int pa_simple_flush(pa_simple* s, int* error) {
    PELMAR_PULSE_FORWARD(libpulseSimple, pa_simple_flush);
    return forward ? forward(s, error) : -1;
}

}  // extern "C"
