// Strict UTF-8 checking shared by every layer that takes outside text.
#pragma once

#include <cstddef>
#include <string_view>

namespace utf8 {

// Length of the valid UTF-8 sequence at the start of `s` (which must not be
// empty), or 0 when it is invalid (overlong forms, surrogates, code points
// above U+10FFFF, truncation). On 0, `bad` tells how many bytes one
// replacement character should stand for.
inline std::size_t sequence_length(std::string_view s, std::size_t* bad = nullptr) {
    std::size_t dummy;
    std::size_t& b = bad ? *bad : dummy;
    const auto b0 = static_cast<unsigned char>(s[0]);
    b = 1;
    if (b0 < 0x80) return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the first continuation byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if (k >= s.size()) {
            b = k;
            return 0;
        }
        const auto c = static_cast<unsigned char>(s[k]);
        const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (c < l || c > h) {
            b = k;
            return 0;
        }
    }
    return n;
}

inline bool valid(std::string_view s) {
    while (!s.empty()) {
        const std::size_t n = sequence_length(s);
        if (n == 0) return false;
        s.remove_prefix(n);
    }
    return true;
}

}  // namespace utf8
