// Speaks text through the running screen reader's speech server.
#pragma once

#include <stdexcept>
#include <string>

namespace speech {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One connection per call, safe from any thread. Never blocks for long: when
// no server answers within 2 s, throws Error, and while that call is still
// unanswered later calls throw at once. Invalid UTF-8 throws Error.
// `interrupt` first cancels this process's own speech still in progress or
// queued; other clients' speech (a screen reader's) goes on.
void say(const std::string& utf8, bool interrupt = true);

}  // namespace speech
