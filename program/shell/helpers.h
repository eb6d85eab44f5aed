// Text, speech and path helpers shared by every screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A UTF-8 byte string, kept apart from texts (std::string holding UTF-8 text)
// so that `make` can tell the two kinds apart as its callers do.
struct Bytes {
    std::string data;
    bool operator==(const Bytes&) const = default;
};

// One item of a `make` list: a text, a byte string or a whole number.
using MakeItem = std::variant<std::string, Bytes, long long>;

// Joins texts, whole numbers and byte strings into one UTF-8 byte string.
// Removes the first empty text and the first empty byte string from `items`
// itself, then leaves a leading lone backslash out of the result.
// Throws std::invalid_argument for a text that is not valid UTF-8.
Bytes make(std::vector<MakeItem>& items);
// For callers that have no list to keep.
Bytes make(std::vector<MakeItem>&& items);

// File-name slug of a typed name ("My Talk: Part 2!" -> "my-talk-part-2").
std::string slugify(const std::string& value, bool allow_unicode = false);

// One item of a `stringify` list.
using StrItem = std::variant<std::string, long long, double>;
// Replaces every item by its text form in place and returns the same list.
std::vector<StrItem>& stringify(std::vector<StrItem>& list);

// Shortest text that reads back as the same double, written as Python
// writes floats: 5.0, 0.1, 1e-05, 1e+16, inf, nan.
std::string float_text(double value);

// A typed number read as Python reads floats, whatever the locale: blanks
// around it, a sign, ".5" and "5.", an exponent, single underscores between
// digits, and inf, infinity and nan in any case. Too large gives infinity.
// Nothing for any other text.
std::optional<double> parse_float(std::string_view text);

// The label a toolkit menu item must be given to show `text` as it is ("&"
// marks a mnemonic there and a tab starts an accelerator).
std::string menu_label(const std::string& text);

// Seconds as English words ("1 hour 1 minute and 1 second"). The fraction is
// dropped; throws std::domain_error for an infinite or undefined number.
std::string ttr(double seconds);

// Speaks through the running screen reader; new speech interrupts by default.
// Failures of the speech output reach the caller.
void speak(const std::string& text, bool interupt = true);
// Byte strings are decoded strictly as UTF-8 first (std::invalid_argument).
void speak(const Bytes& text, bool interupt = true);

// True when `s` is well-formed UTF-8 (no overlong forms, no surrogates).
bool is_valid_utf8(std::string_view s);

// The folder of the program's own data files: data/ beside the module.
std::string data_dir();
