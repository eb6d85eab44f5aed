/*
 * Converts between the program's values and text: joins byte strings, makes file-name slugs,
 * writes and reads floating-point numbers, spells out durations, and also passes text to the
 * speech output and finds the data folder. The functions keep no state between calls, but `make`
 * and `stringify` change the list they are given. `stringify` relies on `float_text` for its
 * doubles, and `make` and the byte-string form of `speak` share one UTF-8 check. `make` and `ttr`
 * reject bad input with an exception, whereas `parse_float` answers with an empty optional and
 * `slugify` can return an empty string.
 */
#include "shell/helpers.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <unicode/normalizer2.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "speech/speech.h"
#include "util/utf8.h"

bool is_valid_utf8(std::string_view s) { return utf8::valid(s); }

// The first empty text and the first empty byte string are looked for in separate passes, so one
// of each can go; later empty items stay in the list and add nothing to the result. An empty text,
// a lone backslash, 5 and " a" shrink to three items, the backslash is skipped, and the result is
// "5 a".
Bytes make(std::vector<MakeItem>& items) {
    for (auto it = items.begin(); it != items.end(); ++it) {
        // Erasing invalidates the iterator, so the loop has to stop here.
        if (auto* t = std::get_if<std::string>(&*it); t && t->empty()) { items.erase(it); break; }
    }
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (auto* b = std::get_if<Bytes>(&*it); b && b->data.empty()) { items.erase(it); break; }
    }
    // This test must follow the removals, so that a backslash behind an empty text still counts as
    // leading. It is skipped by index and not erased: the caller's list keeps it.
    size_t first = 0;
    if (!items.empty()) {
        const MakeItem& f = items.front();
        if (auto* t = std::get_if<std::string>(&f); t && *t == "\\") first = 1;
        if (auto* b = std::get_if<Bytes>(&f); b && b->data == "\\") first = 1;
    }
    Bytes out;
    for (size_t i = first; i < items.size(); ++i) {
        const MakeItem& item = items[i];
        if (auto* t = std::get_if<std::string>(&item)) {
            if (!is_valid_utf8(*t)) throw std::invalid_argument("text is not valid UTF-8");
            out.data += *t;
        } else if (auto* b = std::get_if<Bytes>(&item)) {
            // Byte strings go in as they are. Only texts are checked, so the result is valid UTF-8
            // when the byte strings supply valid UTF-8 too.
            out.data += b->data;
        } else {
            out.data += std::to_string(std::get<long long>(item));
        }
    }
    return out;
}

// A named parameter is an lvalue, so this call picks the overload above and does not recurse.
Bytes make(std::vector<MakeItem>&& items) { return make(items); }

namespace {

// Word characters as Python's regular expressions see them: letters,
// numbers and the underscore (combining marks are not word characters).
bool is_word(UChar32 c) {
    if (c == '_') return true;
    switch (u_charType(c)) {
    case U_UPPERCASE_LETTER: case U_LOWERCASE_LETTER: case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER: case U_OTHER_LETTER:
    case U_DECIMAL_DIGIT_NUMBER: case U_LETTER_NUMBER: case U_OTHER_NUMBER:
        return true;
    default:
        // Characters outside the letter and number categories still count if Unicode gives them a
        // numeric value.
        return u_getNumericValue(c) != U_NO_NUMERIC_VALUE;
    }
}

// White space as Python sees it: category Zs or bidi class WS, B or S.
bool is_space(UChar32 c) {
    if (u_charType(c) == U_SPACE_SEPARATOR) return true;
    UCharDirection d = u_charDirection(c);
    return d == U_WHITE_SPACE_NEUTRAL || d == U_BLOCK_SEPARATOR || d == U_SEGMENT_SEPARATOR;
}

}  // namespace

// Normalises, lowers the case, filters and then trims. "_Été & fin_" becomes "_ete & fin_", then
// "_ete-fin_" because the dropped "&" does not split the run of blanks, and finally "ete-fin".
std::string slugify(const std::string& value, bool allow_unicode) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(value);
    // NFKD splits an accented letter into its base letter and a mark, which lets the ASCII filter
    // below keep the "e" of "é". NFKC composes them instead, so the accent survives when Unicode
    // is allowed.
    const icu::Normalizer2* norm = allow_unicode ? icu::Normalizer2::getNFKCInstance(status)
                                                 : icu::Normalizer2::getNFKDInstance(status);
    if (U_FAILURE(status)) throw std::runtime_error("Unicode normalisation is not available");
    icu::UnicodeString normalised = norm->normalize(text, status);
    if (U_FAILURE(status)) throw std::runtime_error("Unicode normalisation failed");
    if (!allow_unicode) {
        icu::UnicodeString ascii;
        for (int32_t i = 0; i < normalised.length();) {
            UChar32 c = normalised.char32At(i);
            if (c < 128) ascii.append(c);
            i += U16_LENGTH(c);
        }
        normalised = ascii;
    }
    // The root locale keeps the result the same for all users; Turkish rules, for instance, would
    // lower "I" to a dotless letter.
    normalised.toLower(icu::Locale::getRoot());

    // Keep word characters, white space and hyphens; fold runs of hyphens and
    // white space into one hyphen.
    std::u32string kept;
    bool in_run = false;
    for (int32_t i = 0; i < normalised.length();) {
        UChar32 c = normalised.char32At(i);
        i += U16_LENGTH(c);
        bool sep = c == '-' || is_space(c);
        if (sep) {
            if (!in_run) kept.push_back(U'-');
            in_run = true;
        } else if (is_word(c)) {
            kept.push_back(static_cast<char32_t>(c));
            in_run = false;
        }
        // anything else is dropped and does not break a run
    }
    // Hyphens and underscores are trimmed together at both ends. A name with nothing else in it
    // gives an empty slug, which callers must expect.
    size_t b = kept.find_first_not_of(U"-_");
    if (b == std::u32string::npos) return "";
    size_t e = kept.find_last_not_of(U"-_");
    kept = kept.substr(b, e - b + 1);
    icu::UnicodeString result;
    for (char32_t c : kept) result.append(static_cast<UChar32>(c));
    std::string out;
    result.toUTF8String(out);
    return out;
}

// Takes the digits and the exponent from the scientific form, then places the point by hand.
// Exponents from -4 to 15 give plain notation, others the exponent form.
std::string float_text(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buf[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same double,
    // and it ignores the locale.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    // sci is [-]d[.ddd]e[+-]XX
    std::string sign;
    if (sci[0] == '-') { sign = "-"; sci.erase(0, 1); }
    size_t epos = sci.find('e');
    int exp = std::stoi(sci.substr(epos + 1));
    std::string mant = sci.substr(0, epos);
    std::string digits;
    for (char c : mant) if (c != '.') digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out;
    if (exp >= -4 && exp < 16) {
        // 1234.5 has digits "12345" and exponent 3, so point is 4 and the text "1234.5". 0.05 has
        // digit "5" and exponent -2, so point is -1 and one zero goes between "0." and "5". 5.0
        // has no digits left after the point and takes the ".0" branch.
        int point = exp + 1;  // digits before the point
        if (point <= 0) {
            out = "0." + std::string(-point, '0') + digits;
        } else if (point >= static_cast<int>(digits.size())) {
            out = digits + std::string(point - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, point) + "." + digits.substr(point);
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char e[16];
        std::snprintf(e, sizeof e, "e%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
        out += e;
    }
    return sign + out;
}

std::string menu_label(const std::string& text) {
    std::string out;
    // Going byte by byte is enough: "&" and tab are ASCII and never occur inside a multi-byte
    // UTF-8 character.
    for (char c : text) {
        if (c == '&') out += "&&";
        else if (c == '\t') out += ' ';
        else out += c;
    }
    return out;
}

std::optional<double> parse_float(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // `word` must be given in lower case, since only the typed text is lowered. The sign has been
    // taken off already, so "-Inf" matches too.
    auto is_word = [&](std::string_view word) {
        if (text.size() != word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
        return true;
    };
    const double inf = std::numeric_limits<double>::infinity();
    if (is_word("inf") || is_word("infinity")) return negative ? -inf : inf;
    if (is_word("nan")) return std::numeric_limits<double>::quiet_NaN();

    // Digits with single underscores between them; copies the digits out.
    std::string clean;
    std::size_t i = 0;
    // Advances the shared `i` and appends to `clean`, and tells whether it consumed anything.
    // "1_000" yields "1000"; in "1__0" it stops at the first underscore, and the check for
    // leftover text then rejects the input.
    auto digits = [&]() {
        const std::size_t start = i;
        while (i < text.size()) {
            if (std::isdigit(static_cast<unsigned char>(text[i]))) {
                clean += text[i++];
            } else if (text[i] == '_' && i > start && i + 1 < text.size() &&
                       std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
                ++i;
            } else {
                break;
            }
        }
        return i > start;
    };
    const bool whole = digits();
    bool fraction = false;
    if (i < text.size() && text[i] == '.') {
        clean += text[i++];
        fraction = digits();
    }
    // One side of the point is enough, so ".5" and "5." pass while a lone "." does not.
    if (!whole && !fraction) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        clean += text[i++];
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) clean += text[i++];
        if (!digits()) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;

    double value = 0;
    const auto [end, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    // from_chars leaves `value` untouched here, so the result is chosen by the decimal magnitude.
    // "1e400" has place 1 and exponent 400, a sum above zero, hence infinity. "0.001e-400" has
    // place -2 and exponent -400, hence zero.
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small: the place of the first significant digit tells which.
        const auto e = std::min(clean.find_first_of("eE"), clean.size());
        const auto point = std::min(clean.find('.'), e);
        const auto first = clean.find_first_not_of("0.", 0);
        long long place = first < point ? static_cast<long long>(point - first)
                                        : -static_cast<long long>(first - point - 1);
        long long exponent = 0;
        // The cap keeps a very long exponent from overflowing the sum.
        for (std::size_t k = e + 1; k < clean.size(); ++k)
            if (std::isdigit(static_cast<unsigned char>(clean[k])))
                exponent = std::min(exponent * 10 + (clean[k] - '0'), 1'000'000'000LL);
        if (e + 1 < clean.size() && clean[e + 1] == '-') exponent = -exponent;
        value = place + exponent > 0 ? inf : 0.0;
    } else if (ec != std::errc() || end != clean.data() + clean.size()) {
        return std::nullopt;
    }
    // The sign was stripped before the conversion and goes back on last, so "-0" gives negative
    // zero.
    return negative ? -value : value;
}

// Texts stay as they are; 5 becomes "5" and 5.0 becomes "5.0". The reference returned is the
// caller's own list, not a copy.
std::vector<StrItem>& stringify(std::vector<StrItem>& list) {
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        StrItem& item = list[i];
        if (auto* w = std::get_if<long long>(&item))
            item = std::to_string(*w);
        else if (auto* d = std::get_if<double>(&item))
            item = float_text(*d);
    }
    return list;
}

namespace {
std::string unit(long long n, const char* word) {
    return std::to_string(n) + " " + word + (n > 1 ? "s" : "");
}
}  // namespace

// Zero parts are left out, and "and" appears only from one hour up: 125 gives "2 minutes 5
// seconds", 3605 gives "1 hour and 5 seconds", 7325 gives "2 hours 2 minutes and 5 seconds".
std::string ttr(double seconds) {
    if (!std::isfinite(seconds)) throw std::domain_error("seconds must be a finite number");
    double t = std::trunc(seconds);
    // Converting a double outside the range of long long is undefined, so the limit sits just
    // inside that range.
    if (t >= 9.2e18 || t <= -9.2e18) throw std::out_of_range("seconds out of range");
    long long n = static_cast<long long>(t);
    if (n < 60) return n > 1 ? std::to_string(n) + " seconds" : "1 second";
    if (n < 3600) {
        long long m = n / 60, s = n - 60 * m;
        std::string out = unit(m, "minute");
        if (s != 0) out += " " + unit(s, "second");
        return out;
    }
    long long h = n / 3600, r = n - 3600 * h, m = r / 60, s = r - 60 * m;
    std::string hours = unit(h, "hour");
    if (s == 0 && m == 0) return hours;
    if (s == 0) return hours + " and " + unit(m, "minute");
    if (m == 0) return hours + " and " + unit(s, "second");
    return hours + " " + unit(m, "minute") + " and " + unit(s, "second");
}

void speak(const std::string& text, bool interupt) { speech::say(text, interupt); }

void speak(const Bytes& text, bool interupt) {
    if (!is_valid_utf8(text.data)) throw std::invalid_argument("speech text is not valid UTF-8");
    speech::say(text.data, interupt);
}

std::string data_dir() {
    Dl_info info{};
    // Looking up this function's own address finds the module that contains it, not the launcher's
    // executable that loaded it.
    if (dladdr(reinterpret_cast<void*>(&data_dir), &info) == 0 || !info.dli_fname)
        throw std::runtime_error("cannot find the program's folder");
    std::filesystem::path module = std::filesystem::absolute(info.dli_fname);
    return (module.parent_path() / "data").string();
}
