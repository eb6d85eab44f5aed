// Placeholder until the shell lands.
#include "shell/workers.h"

#include <thread>

namespace workers {
void start(std::function<void()> body) {
    std::thread([b = std::move(body)] {
        try { b(); } catch (...) {}
    }).detach();
}
void wait_all() {}
}  // namespace workers
