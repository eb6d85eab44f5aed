// Zip archives held in memory or written as a stream: reading a directory
// and its members' stored bytes, and writing each member's header and data as
// they come, the central directory at the end.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "internal.h"

namespace pptx::detail {

inline constexpr std::uint16_t ZIP_STORED = 0, ZIP_DEFLATED = 8;

std::uint32_t crc_of(std::string_view content);

// Inflates a raw deflate stream into exactly `out.size()` bytes; false when
// the stream is damaged or its length is not that.
bool inflate_exactly(std::string_view in, std::string& out);

// ---- reading ----

struct ZipMember {
    std::string name;  // UTF-8
    std::uint16_t flags, method;
    std::uint32_t crc;
    std::uint64_t stored_size, size;
    std::uint64_t header;  // offset of its local header
};

// Bytes that hold no readable zip archive; the message says why.
struct ZipUnreadable : Error {
    using Error::Error;
};

// The members in directory order.
std::vector<ZipMember> zip_directory(std::string_view archive);

// The member's bytes as stored, or nothing when its local header is damaged.
bool stored_data(std::string_view archive, const ZipMember& m, std::string_view& out);

inline bool zip_encrypted(const ZipMember& m) { return (m.flags & 1) != 0 || m.method == 99; }

// ---- writing ----

// Deflated at the fastest level whose output stays within about 2% of the
// smallest zlib makes (level 9), on the corpus decks' XML; vpdoc_bench
// measures it.
inline constexpr int DEFLATE_LEVEL = 6;

// `content` as a save stores it: deflated, or as it is when `store`.
Packed pack(std::string_view content, bool store);

// Sizes, offsets and member counts from these on take the zip64 form.
struct ZipLimits {
    std::uint64_t wide = 0xFFFFFFFF;
    std::uint64_t count = 0xFFFF;
};

class ZipWriter {
public:
    using Sink = std::function<void(const void* data, std::size_t size)>;

    // Every member is dated `when` (local time).
    ZipWriter(Sink sink, const std::tm& when, ZipLimits limits = {});
    // `size`: the content's size; `data`: the bytes as `packed` stores them.
    // The name is kept until `finish`.
    void add(std::string_view name, const Packed& packed, std::uint64_t size, std::string_view data);
    // The central directory; nothing may be added after it.
    void finish();

private:
    struct Entry {
        std::string_view name;
        std::uint32_t crc;
        std::uint64_t size, stored, offset;
        std::uint16_t method, flags;
    };
    void put(const void* data, std::size_t size);
    void flush();

    Sink sink_;
    ZipLimits limits_;
    std::uint16_t dos_time_, dos_date_;
    std::uint64_t offset_ = 0;
    std::vector<Entry> entries_;
    std::string buffer_, head_;
};

}  // namespace pptx::detail
