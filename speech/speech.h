// Speaks text through the running screen reader's speech server.
#pragma once

#include <stdexcept>
#include <string>

namespace speech {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One connection per call. Never blocks for long: when no server answers in
// time, throws Error. `interrupt` cancels speech in progress first.
void say(const std::string& utf8, bool interrupt = true);

}  // namespace speech
