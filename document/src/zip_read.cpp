/*
 * Finds an archive's directory from its end and turns it into members, then locates a member's
 * bytes on request. `zip_directory` searches backwards for the end record, `directory_at` works
 * out from it (or from its zip64 form) where the directory lies, and the entries are then read one
 * by one. Inconsistencies in the directory throw, while `stored_data` reports a bad local header
 * by returning false. Integers go through `get`, which checks no bounds, so range checks must come
 * before the reads.
 */
#include <algorithm>

#include "internal.h"
#include "zip_archive.h"

namespace pptx::detail {

namespace {

// Values as `get` returns them, low byte first: 0x04034b50 is the bytes 50 4B 03 04, "PK" and two
// more.
constexpr std::uint32_t LOCAL = 0x04034b50, CENTRAL = 0x02014b50, END = 0x06054b50;
constexpr std::uint32_t END64 = 0x06064b50, LOCATOR64 = 0x07064b50;
// Sizes of the records' fixed parts; names, extra fields and comments follow them.
constexpr std::size_t END_SIZE = 22, CENTRAL_SIZE = 46, LOCAL_SIZE = 30, LOCATOR64_SIZE = 20, END64_SIZE = 56;

[[noreturn]] void unreadable(const char* why) { throw ZipUnreadable(std::string("not a readable zip archive: ") + why); }

// Reads a little-endian number of up to 8 bytes, starting from the highest: 34 12 gives 0x12, then
// 0x1234. The caller must know that at + bytes lies within `s`. The cast keeps bytes from 0x80 up
// from being sign-extended.
std::uint64_t get(std::string_view s, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

// Code points of the IBM PC character set's upper half, which names without
// the UTF-8 flag are taken to be in when they are not valid UTF-8.
const char16_t CP437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Tests the bit patterns of lead and continuation bytes, not the code points they make. An empty
// or plain ASCII name passes.
bool utf8_shaped(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 0xC3 >> 5 is 6, so two bytes. A stray continuation byte
        // such as 0x80 matches nothing and gives 0.
        const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!len || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

// Example: byte 0x82 is table entry 2, U+00E9, written as C3 A9. Three bytes are the most needed,
// as the table's entries are 16 bits wide.
std::string from_cp437(std::string_view s) {
    std::string out;
    for (char ch : s) {
        const unsigned c = static_cast<unsigned char>(ch);
        const unsigned cp = c < 0x80 ? c : CP437[c - 0x80];
        if (cp < 0x80) out += static_cast<char>(cp);
        else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::string member_name(std::string_view raw, std::uint16_t flags) {
    if ((flags & (1u << 11)) || utf8_shaped(raw)) return std::string(raw);
    return from_cp437(raw);
}

// The extra field's block with this id, or nothing.
std::string_view extra_block(std::string_view extra, std::uint16_t id) {
    // Each block is a 2-byte id, a 2-byte length and its data. One that claims more than is left
    // ends the search. Each step moves on by at least 4, so empty blocks cannot stall it.
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const auto kind = static_cast<std::uint16_t>(get(extra, at, 2));
        const std::size_t len = get(extra, at + 2, 2);
        if (at + 4 + len > extra.size()) break;
        if (kind == id) return extra.substr(at + 4, len);
        at += 4 + len;
    }
    return {};
}

// Where the directory lies: its offset, size and member count.
struct Directory {
    std::uint64_t offset, size, count;
};

// Needs END_SIZE bytes from `end` on. Returns false when the records contradict each other, and
// throws for an archive split over disks.
bool directory_at(std::string_view a, std::size_t end, Directory& d) {
    // A disk number of all ones stands for the zip64 record's (which holds 0 here).
    for (std::size_t at : {end + 4, end + 6})
        if (get(a, at, 2) != 0 && get(a, at, 2) != 0xFFFF) unreadable("Multi-disk zip archives not supported");
    d.count = get(a, end + 10, 2);
    d.size = get(a, end + 12, 4);
    d.offset = get(a, end + 16, 4);
    // All ones in a field points to the zip64 record. Without a locator the values are taken
    // literally, as an archive may have exactly 65535 members.
    if (d.count == 0xFFFF || d.size == 0xFFFFFFFF || d.offset == 0xFFFFFFFF) {
        // The zip64 end record, when its locator stands before this one.
        if (end >= LOCATOR64_SIZE && get(a, end - LOCATOR64_SIZE, 4) == LOCATOR64) {
            const std::uint64_t at = get(a, end - LOCATOR64_SIZE + 8, 8);
            // The order matters: only once `at` is known not to lie beyond the locator can the
            // subtraction not wrap.
            if (at > end - LOCATOR64_SIZE || end - LOCATOR64_SIZE - at < END64_SIZE || get(a, at, 4) != END64) return false;
            d.count = get(a, at + 32, 8);
            d.size = get(a, at + 40, 8);
            d.offset = get(a, at + 48, 8);
            end = static_cast<std::size_t>(at);
        }
    }
    // Written without offset + size, which could wrap with 64-bit values. With end 150 and offset
    // 100, a size of 60 fails against the 50 left.
    return d.offset <= end && d.size <= end - d.offset;
}

}  // namespace

std::vector<ZipMember> zip_directory(std::string_view a) {
    if (a.size() < END_SIZE) unreadable("Not a zip archive");
    // The end record is the last one whose comment reaches the end of the
    // bytes; failing that, the last one at all.
    std::size_t end = std::string_view::npos, fallback = std::string_view::npos;
    // The comment's length has 16 bits, so the end record starts at most 22 + 65535 bytes before
    // the end.
    const std::size_t lowest = a.size() > END_SIZE + 0xFFFF ? a.size() - END_SIZE - 0xFFFF : 0;
    // Starts one too high because at-- lowers it before the body runs: for 22 bytes it starts at 1
    // and looks at 0.
    for (std::size_t at = a.size() - END_SIZE + 1; at-- > lowest;) {
        if (get(a, at, 4) != END) continue;
        if (at + END_SIZE + get(a, at + 20, 2) == a.size()) {
            end = at;
            break;
        }
        if (fallback == std::string_view::npos) fallback = at;
    }
    if (end == std::string_view::npos) end = fallback;
    if (end == std::string_view::npos) unreadable("Not a zip archive");
    Directory d{};
    if (!directory_at(a, end, d)) unreadable("Zip archive inconsistent");
    // An entry takes at least 46 bytes, so a directory of 100 holds no more than 2. This also
    // bounds the reserve below.
    if (d.count > d.size / CENTRAL_SIZE) unreadable("Zip archive inconsistent");

    std::vector<ZipMember> out;
    out.reserve(static_cast<std::size_t>(d.count));
    std::size_t at = static_cast<std::size_t>(d.offset);
    const std::size_t stop = static_cast<std::size_t>(d.offset + d.size);
    for (std::uint64_t i = 0; i < d.count; ++i) {
        // `at` never passes `stop`, thanks to the length check below, so this subtraction cannot
        // wrap.
        if (stop - at < CENTRAL_SIZE || get(a, at, 4) != CENTRAL) unreadable("Zip archive inconsistent");
        const std::size_t name_len = get(a, at + 28, 2), extra_len = get(a, at + 30, 2), comment_len = get(a, at + 32, 2);
        if (stop - at - CENTRAL_SIZE < name_len + extra_len + comment_len) unreadable("Zip archive inconsistent");
        ZipMember m;
        m.flags = static_cast<std::uint16_t>(get(a, at + 8, 2));
        m.method = static_cast<std::uint16_t>(get(a, at + 10, 2));
        m.crc = static_cast<std::uint32_t>(get(a, at + 16, 4));
        m.stored_size = get(a, at + 20, 4);
        m.size = get(a, at + 24, 4);
        m.header = get(a, at + 42, 4);
        const std::string_view raw = a.substr(at + CENTRAL_SIZE, name_len);
        const std::string_view extra = a.substr(at + CENTRAL_SIZE + name_len, extra_len);
        if (m.size == 0xFFFFFFFF || m.stored_size == 0xFFFFFFFF || m.header == 0xFFFFFFFF || get(a, at + 34, 2) == 0xFFFF) {
            // The zip64 block holds, in this order, each field that overflowed.
            const std::string_view wide = extra_block(extra, 0x0001);
            std::size_t k = 0;
            for (std::uint64_t* field : {&m.size, &m.stored_size, &m.header}) {
                // A field that fits takes no room in the block: if only the header offset
                // overflowed, it is the first 8 bytes.
                if (*field != 0xFFFFFFFF) continue;
                if (k + 8 > wide.size()) unreadable("Zip archive inconsistent");
                *field = get(wide, k, 8);
                k += 8;
            }
        }
        if (get(a, at + 34, 2) != 0 && get(a, at + 34, 2) != 0xFFFF) unreadable("Multi-disk zip archives not supported");
        m.name = member_name(raw, m.flags);
        out.push_back(std::move(m));
        at += CENTRAL_SIZE + name_len + extra_len + comment_len;
    }
    // The counted entries must fill the directory exactly.
    if (at != stop) unreadable("Zip archive inconsistent");
    return out;
}

// `out` is a view into the archive, valid only as long as its bytes are, and is left alone on
// failure.
bool stored_data(std::string_view a, const ZipMember& m, std::string_view& out) {
    if (m.header > a.size() || a.size() - m.header < LOCAL_SIZE) return false;
    const auto at = static_cast<std::size_t>(m.header);
    if (get(a, at, 4) != LOCAL) return false;
    // The lengths come from the local header, whose extra field may differ from the directory's.
    // The stored size comes from the directory, since a local header may leave it zero.
    const std::size_t data = at + LOCAL_SIZE + get(a, at + 26, 2) + get(a, at + 28, 2);
    if (data > a.size() || a.size() - data < m.stored_size) return false;
    out = a.substr(data, static_cast<std::size_t>(m.stored_size));
    return true;
}

}  // namespace pptx::detail
