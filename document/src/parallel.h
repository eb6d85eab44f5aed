// Work spread over the machine's hardware threads.
#pragma once

#include <cstddef>
#include <functional>

namespace pptx::detail {

// Runs `work(i)` for every i below `n` on up to `threads` threads (0: one per
// hardware thread), the calling thread among them, and `use(i)` on the
// calling thread in the order of i, each once its `work(i)` is done. A
// failure of `work(i)` is thrown where `use(i)` would have run; a failure
// stops what has not started yet.
void in_order(std::size_t n, unsigned threads, const std::function<void(std::size_t)>& work,
              const std::function<void(std::size_t)>& use);

inline void in_parallel(std::size_t n, unsigned threads, const std::function<void(std::size_t)>& work) {
    in_order(n, threads, work, [](std::size_t) {});
}

}  // namespace pptx::detail
