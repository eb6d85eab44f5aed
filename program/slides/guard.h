// Event handlers end silently on an unexpected failure: the user sees the
// screen as the handler left it, and the event loop goes on.
#pragma once

#include <utility>

template <class E, class F>
auto guarded(F f) {
    return [f = std::move(f)](E& event) {
        try {
            f(event);
        } catch (...) {
        }
    };
}
