// Worker threads of the audio features. Nothing joins a worker while the
// program runs, but the process must not end under a running one: main waits
// for them (with the audio output still open) before it returns.
#pragma once

#include <functional>

namespace workers {

// Runs `body` on a new thread; a failure inside ends that worker silently.
void start(std::function<void()> body);

// Blocks until every started worker has ended.
void wait_all();

}  // namespace workers
