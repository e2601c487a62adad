/*
 * Polls a callback from GLib's default main loop, holding the source's id while it stays
 * scheduled.
 */
#include "tests/window/ToolkitTimer.h"

#include <glib.h>

namespace windowtest {

ToolkitTimer::ToolkitTimer(int periodMs, std::function<bool()> look) : look_(std::move(look)) {
    source_ = g_timeout_add(static_cast<guint>(periodMs), reinterpret_cast<GSourceFunc>(fire), this);
}

ToolkitTimer::~ToolkitTimer() {
    if (source_) g_source_remove(source_);
}

int ToolkitTimer::fire(void* self) {
    auto* timer = static_cast<ToolkitTimer*>(self);
    if (timer->look_()) return G_SOURCE_CONTINUE;
    // GLib destroys the source on G_SOURCE_REMOVE; 0 keeps the destructor from removing it again.
    timer->source_ = 0;
    return G_SOURCE_REMOVE;
}

}  // namespace windowtest
