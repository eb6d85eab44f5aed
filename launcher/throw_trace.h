// Remembers where the last exception of each thread was thrown, so a report
// shows the failing code rather than only the launcher's handler.
#pragma once

#include <typeinfo>

namespace launcher {

// Copies the stack of this thread's last throw (at most `*count` frames) when
// it threw an object of type `type`; false otherwise.
bool throw_site_frames(const std::type_info& type, void** frames, int* count);

}  // namespace launcher
