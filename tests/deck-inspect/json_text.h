// JSON text output for deck-inspect: string literals that stay valid JSON
// whatever bytes a deck holds.
#pragma once

#include <string>
#include <string_view>

namespace deck_inspect {

// Appends `text` as a quoted JSON string. Quotes, backslashes and control
// characters are escaped, valid UTF-8 is copied as it is, and every invalid
// sequence becomes U+FFFD.
void append_json_string(std::string& out, std::string_view text);

std::string json_string(std::string_view text);

}  // namespace deck_inspect
