/*
 * Runs callables on their own threads and keeps each thread joinable in a list guarded by one
 * mutex. Starting a worker first joins those whose done flag is set; waiting at shutdown takes the
 * whole list and joins it, round after round, until it finds none.
 */
#include "shell/workers.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace workers {
namespace {

struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
};

std::mutex mutex;
std::list<Worker> running;

// Joins workers that have finished, so the list does not grow without end.
void reap_locked() {
    for (auto it = running.begin(); it != running.end();) {
        if (it->done->load()) {
            // The flag is set after the body has ended, so this join is brief although the mutex
            // is held.
            it->thread.join();
            it = running.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

void start(std::function<void()> body) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(mutex);
    reap_locked();
    std::thread t([b = std::move(body), done] {
        try {
            b();
        } catch (...) {
        }
        done->store(true);
    });
    running.push_back(Worker{std::move(t), done});
}

void wait_all() {
    for (;;) {
        std::list<Worker> batch;
        {
            // Only the swap is locked: joining under the mutex would deadlock with a worker that
            // calls start.
            std::lock_guard lock(mutex);
            batch.swap(running);
        }
        if (batch.empty()) return;
        for (Worker& w : batch) w.thread.join();  // a worker may start another one
    }
}

}  // namespace workers
