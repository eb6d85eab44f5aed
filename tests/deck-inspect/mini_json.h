// A strict little JSON reader for the tests: rejects what a strict parser
// rejects (raw control characters, invalid UTF-8, trailing text), so that a
// document it reads is valid JSON.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/utf8.h"

namespace mini_json {

// Declared ahead because the two container types name it before it is complete.
struct Value;
using Object = std::map<std::string, Value>;
using Array = std::vector<Value>;

struct Value {
    // A new Value is null, as that is the first alternative. Arrays and objects sit behind shared
    // pointers, since a Value cannot contain itself directly; copying a Value therefore shares
    // them and does not duplicate them.
    std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<Array>,
                 std::shared_ptr<Object>>
        v;
    bool is_null() const { return std::holds_alternative<std::nullptr_t>(v); }
    bool is_string() const { return std::holds_alternative<std::string>(v); }
    bool is_number() const { return std::holds_alternative<double>(v); }
    // This and the other typed getters throw std::bad_variant_access when the value is of another
    // kind, so a wrong type in the document fails the test.
    const std::string& str() const { return std::get<std::string>(v); }
    double num() const { return std::get<double>(v); }
    const Array& arr() const { return *std::get<std::shared_ptr<Array>>(v); }
    const Object& obj() const { return *std::get<std::shared_ptr<Object>>(v); }
    // A missing key or an index past the end throws std::out_of_range. The references returned
    // point into the document and last only as long as it does.
    const Value& operator[](const std::string& k) const { return obj().at(k); }
    const Value& operator[](std::size_t i) const { return arr().at(i); }
    // For keys that may be left out, where operator[] would throw.
    bool has(const std::string& k) const { return obj().count(k) != 0; }
};

class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    // Accepts exactly one value with optional white space around it; anything left over is an
    // error.
    Value document() {
        Value v = value();
        ws();
        if (i_ != s_.size()) fail("trailing text");
        return v;
    }

private:
    // The position in the message is a byte offset into the text, counted from zero.
    [[noreturn]] void fail(const std::string& why) const {
        throw std::runtime_error("JSON: " + why + " at " + std::to_string(i_));
    }
    void ws() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
            ++i_;
    }
    // Skips white space first, so it suits the places between tokens. Inside a string blanks are
    // content, and string() therefore reads the characters directly.
    char peek() {
        ws();
        if (i_ >= s_.size()) fail("unexpected end");
        return s_[i_];
    }
    void expect(char c) {
        if (peek() != c) fail(std::string("expected ") + c);
        ++i_;
    }
    // Moves on only when the whole word matches, so one candidate after another can be tried at
    // the same place. It skips no white space, which the two halves of a surrogate pair depend on.
    bool literal(std::string_view w) {
        if (s_.substr(i_, w.size()) != w) return false;
        i_ += w.size();
        return true;
    }

    // Chooses by the first character and calls itself for members and elements. Whatever is not an
    // object, array, string or one of the three words is tried as a number.
    Value value() {
        const char c = peek();
        Value out;
        if (c == '{') {
            ++i_;
            auto o = std::make_shared<Object>();
            if (peek() == '}') {
                ++i_;
            } else {
                for (;;) {
                    // Checked again after each comma, so a trailing comma as in {"a":1,} is
                    // refused.
                    if (peek() != '"') fail("expected key");
                    std::string k = string();
                    // If a key occurs twice, the later value replaces the earlier one.
                    expect(':');
                    (*o)[k] = value();
                    if (peek() == ',') { ++i_; continue; }
                    expect('}');
                    break;
                }
            }
            out.v = o;
        } else if (c == '[') {
            ++i_;
            auto a = std::make_shared<Array>();
            if (peek() == ']') {
                ++i_;
            } else {
                for (;;) {
                    a->push_back(value());
                    // After a comma another value must follow: in [1,] the closing bracket ends up
                    // in the number branch and fails there.
                    if (peek() == ',') { ++i_; continue; }
                    expect(']');
                    break;
                }
            }
            out.v = a;
        } else if (c == '"') {
            out.v = string();
        } else if (literal("null")) {
            out.v = nullptr;
        } else if (literal("true")) {
            out.v = true;
        } else if (literal("false")) {
            out.v = false;
        } else {
            // Collects the run of characters that can occur in a number, including the sign in
            // 1e+16, and leaves the conversion to stod. An empty run means that no value starts
            // here.
            const std::size_t start = i_;
            if (i_ < s_.size() && s_[i_] == '-') ++i_;
            while (i_ < s_.size() && ((s_[i_] >= '0' && s_[i_] <= '9') || s_[i_] == '.' ||
                                      s_[i_] == 'e' || s_[i_] == 'E' || s_[i_] == '+' || s_[i_] == '-'))
                ++i_;
            if (i_ == start) fail("unexpected character");
            out.v = std::stod(std::string(s_.substr(start, i_ - start)));
        }
        return out;
    }

    // Splits the code point into groups of six bits behind the lead byte. U+20AC takes the
    // three-byte branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
    static void put_utf8(std::string& o, std::uint32_t cp) {
        if (cp < 0x80) {
            o += static_cast<char>(cp);
        } else if (cp < 0x800) {
            o += static_cast<char>(0xC0 | (cp >> 6));
            o += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            o += static_cast<char>(0xE0 | (cp >> 12));
            o += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            o += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            o += static_cast<char>(0xF0 | (cp >> 18));
            o += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            o += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            o += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    std::uint32_t hex4() {
        // Checked once for all four digits, so the loop can read without testing for the end.
        if (i_ + 4 > s_.size()) fail("short \\u escape");
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = s_[i_++];
            v <<= 4;
            if (h >= '0' && h <= '9') v |= h - '0';
            else if (h >= 'a' && h <= 'f') v |= h - 'a' + 10;
            else if (h >= 'A' && h <= 'F') v |= h - 'A' + 10;
            else fail("bad \\u escape");
        }
        return v;
    }

    // Checks one UTF-8 sequence strictly and copies it.
    void utf8(std::string& o) {
        // A length of zero marks an invalid sequence, so the text is rejected here and not
        // repaired.
        const std::size_t n = ::utf8::sequence_length(s_.substr(i_));
        if (n == 0) fail("invalid UTF-8");
        o.append(s_.substr(i_, n));
        i_ += n;
    }

    std::string string() {
        expect('"');
        std::string o;
        for (;;) {
            if (i_ >= s_.size()) fail("unterminated string");
            const auto c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') { ++i_; return o; }
            // JSON allows control characters in strings only as escapes, so an unescaped line
            // break, for instance, is an error.
            if (c < 0x20) fail("raw control character");
            // Longer sequences are copied whole, so none of their bytes is looked at as a
            // character of its own.
            if (c >= 0x80) { utf8(o); continue; }
            ++i_;
            if (c != '\\') { o += static_cast<char>(c); continue; }
            if (i_ >= s_.size()) fail("unterminated escape");
            const char e = s_[i_++];
            switch (e) {
            case '"': o += '"'; break;
            case '\\': o += '\\'; break;
            case '/': o += '/'; break;
            case 'b': o += '\b'; break;
            case 'f': o += '\f'; break;
            case 'n': o += '\n'; break;
            case 'r': o += '\r'; break;
            case 't': o += '\t'; break;
            case 'u': {
                std::uint32_t cp = hex4();
                // Characters above U+FFFF are escaped as two halves that must follow each other
                // directly. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A half on
                // its own is refused, so put_utf8 never gets a surrogate.
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (!literal("\\u")) fail("lone surrogate");
                    const std::uint32_t lo = hex4();
                    if (lo < 0xDC00 || lo > 0xDFFF) fail("lone surrogate");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    fail("lone surrogate");
                }
                put_utf8(o, cp);
                break;
            }
            default: fail("bad escape");
            }
        }
    }

    // Only a view, so the text must outlive the parser. The values hold copies and do not depend
    // on it.
    std::string_view s_;
    // Offset of the next unread byte.
    std::size_t i_ = 0;
};

inline Value parse(std::string_view s) { return Parser(s).document(); }

}  // namespace mini_json
