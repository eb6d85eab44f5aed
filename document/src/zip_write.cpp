/*
 * Writes a ZIP archive to a sink in one forward pass, never seeking back. Each add puts out a
 * local header and the already packed bytes and records an entry, from which finish builds the
 * central directory and closing records. All output passes through put, whose running offset_
 * supplies the positions stored there. Call finish once, after the last add, as it also flushes
 * the buffer.
 */
#include "zip_archive.h"

#include <algorithm>

namespace pptx::detail {

namespace {

constexpr std::uint16_t UTF8_NAME = 1u << 11;
constexpr std::size_t BUFFER = 1u << 20;

// Appends the low bytes of v, least significant first, dropping any above them: 0x04034b50 in 4
// bytes becomes 50 4B 03 04.
void le(std::string& s, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

ZipWriter::ZipWriter(Sink sink, const std::tm& when, ZipLimits limits) : sink_(std::move(sink)), limits_(limits) {
    // The format keeps the year in seven bits counted from 1980, hence both ends of the clamp;
    // 2024 is stored as 44.
    const int year = std::clamp(when.tm_year + 1900, 1980, 2107);
    dos_date_ = static_cast<std::uint16_t>(((year - 1980) << 9) | ((when.tm_mon + 1) << 5) | when.tm_mday);
    dos_time_ = static_cast<std::uint16_t>((when.tm_hour << 11) | (when.tm_min << 5) | (when.tm_sec / 2));
    buffer_.reserve(BUFFER);
}

void ZipWriter::put(const void* data, std::size_t size) {
    // Buffered bytes must leave first, or a block sent straight to the sink would overtake them.
    if (buffer_.size() + size > BUFFER) flush();
    if (size >= BUFFER) sink_(data, size);
    else buffer_.append(static_cast<const char*>(data), size);
    offset_ += size;
}

void ZipWriter::flush() {
    if (!buffer_.empty()) sink_(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void ZipWriter::add(std::string_view name, const Packed& packed, std::uint64_t size, std::string_view data) {
    // offset_ still points at the start of this entry's local header, as nothing of it has been
    // put yet.
    Entry e{name, packed.crc, size, data.size(), offset_, packed.deflated ? ZIP_DEFLATED : ZIP_STORED, 0};
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        e.flags |= UTF8_NAME;
    const bool wide = e.size >= limits_.wide || e.stored >= limits_.wide;
    std::string& h = head_;
    h.clear();
    le(h, 0x04034b50, 4);
    le(h, wide ? 45 : 20, 2);
    le(h, e.flags, 2);
    le(h, e.method, 2);
    le(h, dos_time_, 2);
    le(h, dos_date_, 2);
    le(h, e.crc, 4);
    le(h, wide ? 0xFFFFFFFF : e.stored, 4);
    le(h, wide ? 0xFFFFFFFF : e.size, 4);
    le(h, name.size(), 2);
    le(h, wide ? 20 : 0, 2);
    h += name;
    // The local extra field carries both sizes even if one alone is large; the directory lists
    // just the values that overflow.
    if (wide) {
        le(h, 0x0001, 2);
        le(h, 16, 2);
        le(h, e.size, 8);
        le(h, e.stored, 8);
    }
    put(h.data(), h.size());
    put(data.data(), data.size());
    entries_.push_back(e);
}

void ZipWriter::finish() {
    const std::uint64_t dir_at = offset_;
    std::string extra;
    for (const Entry& e : entries_) {
        extra.clear();
        // The format fixes this order; a reader tells which values are present by the 0xFFFFFFFF
        // markers in the fixed fields.
        if (e.size >= limits_.wide) le(extra, e.size, 8);
        if (e.stored >= limits_.wide) le(extra, e.stored, 8);
        if (e.offset >= limits_.wide) le(extra, e.offset, 8);
        std::string& h = head_;
        h.clear();
        le(h, 0x02014b50, 4);
        le(h, (3 << 8) | 45, 2);  // made on Unix-like terms, zip 4.5
        le(h, extra.empty() ? 20 : 45, 2);
        le(h, e.flags, 2);
        le(h, e.method, 2);
        le(h, dos_time_, 2);
        le(h, dos_date_, 2);
        le(h, e.crc, 4);
        le(h, e.stored >= limits_.wide ? 0xFFFFFFFF : e.stored, 4);
        le(h, e.size >= limits_.wide ? 0xFFFFFFFF : e.size, 4);
        le(h, e.name.size(), 2);
        // The 4 covers the tag and length words: a large offset alone gives 8 + 4 = 12.
        le(h, extra.empty() ? 0 : extra.size() + 4, 2);
        le(h, 0, 2);  // comment
        le(h, 0, 2);  // disk
        le(h, 0, 2);  // internal attributes
        le(h, 0100666u << 16, 4);
        le(h, e.offset >= limits_.wide ? 0xFFFFFFFF : e.offset, 4);
        h += e.name;
        if (!extra.empty()) {
            le(h, 0x0001, 2);
            le(h, extra.size(), 2);
            h += extra;
        }
        put(h.data(), h.size());
    }
    const std::uint64_t dir_size = offset_ - dir_at, count = entries_.size();
    const bool wide = count >= limits_.count || dir_size >= limits_.wide || dir_at >= limits_.wide;
    std::string t;
    if (wide) {
        const std::uint64_t record_at = offset_;
        le(t, 0x06064b50, 4);
        // 44 is 2 + 2 + 4 + 4 + 4 * 8, the fields from here to the directory's offset.
        le(t, 44, 8);  // the record's size after this field
        le(t, 45, 2);
        le(t, 45, 2);
        le(t, 0, 4);
        le(t, 0, 4);
        le(t, count, 8);
        le(t, count, 8);
        le(t, dir_size, 8);
        le(t, dir_at, 8);
        le(t, 0x07064b50, 4);
        le(t, 0, 4);
        le(t, record_at, 8);
        le(t, 1, 4);
    }
    le(t, 0x06054b50, 4);
    le(t, 0, 2);
    le(t, 0, 2);
    le(t, wide ? 0xFFFF : count, 2);
    le(t, wide ? 0xFFFF : count, 2);
    le(t, wide ? 0xFFFFFFFF : dir_size, 4);
    le(t, wide ? 0xFFFFFFFF : dir_at, 4);
    le(t, 0, 2);
    put(t.data(), t.size());
    flush();
}

}  // namespace pptx::detail
