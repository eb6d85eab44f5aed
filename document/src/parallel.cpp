#include "parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pptx::detail {

void in_order(std::size_t n, unsigned threads, const std::function<void(std::size_t)>& work,
              const std::function<void(std::size_t)>& use) {
    if (n == 0) return;
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    struct Slot {
        std::atomic<bool> done{false};
        std::exception_ptr failure;
    };
    auto slots = std::make_unique<Slot[]>(n);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    // The caller sleeps on a condition variable, not an atomic wait: GCC 12's
    // atomic waits can miss a wake-up where the system has no futex (Windows).
    std::mutex mu;
    std::condition_variable finished;
    // Takes the next item nobody has taken; false when none is left.
    auto take_one = [&] {
        if (failed.load(std::memory_order_relaxed)) return false;
        const std::size_t i = next.fetch_add(1);
        if (i >= n) return false;
        try {
            work(i);
        } catch (...) {
            slots[i].failure = std::current_exception();
            failed = true;
        }
        {
            std::lock_guard lock(mu);
            slots[i].done.store(true, std::memory_order_release);
        }
        finished.notify_all();
        return true;
    };

    struct Helpers {
        std::atomic<bool>& failed;
        std::vector<std::jthread> threads;
        // Whatever way the caller leaves, nothing new starts and every helper is joined.
        ~Helpers() {
            failed = true;
            threads.clear();
        }
    } helpers{failed, {}};
    const std::size_t extra = std::min<std::size_t>(threads, n) - 1;
    for (std::size_t k = 0; k < extra; ++k)
        helpers.threads.emplace_back([&] {
            while (take_one()) {
            }
        });

    for (std::size_t i = 0; i < n; ++i) {
        // Every item before the first failure has been taken, so waiting ends.
        while (!slots[i].done.load(std::memory_order_acquire))
            if (!take_one()) {
                std::unique_lock lock(mu);
                finished.wait(lock, [&] { return slots[i].done.load(std::memory_order_acquire); });
            }
        if (slots[i].failure) std::rethrow_exception(slots[i].failure);
        use(i);
    }
}

}  // namespace pptx::detail
