/*
 * Writes any byte string as a quoted JSON literal that is always valid UTF-8. The loop takes ASCII
 * bytes one at a time, escaping where JSON requires it, and leaves the judgement of longer
 * sequences to the shared UTF-8 helper.
 */
#include "json_text.h"

#include <cstdint>

#include "util/utf8.h"

namespace deck_inspect {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                } else {
                    out += static_cast<char>(c);
                }
            }
            ++i;
            continue;
        }
        // Set by the helper to the length of an invalid piece, which then becomes one replacement
        // character. Starting at 1 keeps the loop moving forward.
        std::size_t bad = 1;
        const std::size_t n = utf8::sequence_length(text.substr(i), &bad);
        if (n == 0) {
            out += kReplacement;
            i += bad;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    out += '"';
}

std::string json_string(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

}  // namespace deck_inspect
