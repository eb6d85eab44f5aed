// Reading what a test spoke through the private speech server started by
// testing/speechd/private-speechd.sh: one line of the capture file per message.
#pragma once

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace speechcapture {

// The capture file, or empty when the test runs without the private server.
inline std::string path() {
    const char* p = std::getenv("SPEECH_CAPTURE_FILE");
    return p ? p : "";
}

// Every message spoken so far, in the order the server spoke them. A message
// that holds line ends spans several lines.
inline std::vector<std::string> lines() {
    std::vector<std::string> out;
    std::ifstream in(path(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// Forgets what was spoken so far.
inline void clear() { std::ofstream(path(), std::ios::binary | std::ios::trunc); }

// Waits until `done` holds for the spoken lines or `timeout_ms` passes; returns
// whether it held. Speech is asynchronous: the call that spoke returns before
// the server has written the text.
inline bool wait_for(const std::function<bool(const std::vector<std::string>&)>& done,
                     int timeout_ms = 5000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (done(lines())) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Waits until `text` has been spoken as a whole line.
inline bool wait_for_line(const std::string& text, int timeout_ms = 5000) {
    return wait_for(
        [&](const std::vector<std::string>& l) {
            for (const auto& s : l)
                if (s == text) return true;
            return false;
        },
        timeout_ms);
}

}  // namespace speechcapture
