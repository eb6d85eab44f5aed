/*
 * Finds a picture's format and its size in pixels without decoding it. sniff() compares the
 * leading bytes with known signatures, of_content_type() maps a MIME name, and declared_pixels()
 * hands the bytes to the parser of the given format. The parsers read header fields through be()
 * and le(); those for JPEG, GIF and TIFF first walk the segments, blocks or entries that lead to
 * them. They do not compare the signature again, so the format passed in has to be the one the
 * bytes really have.
 */
#include "elements/picture.h"

#include <cctype>
#include <initializer_list>

namespace picture {

namespace {

using Bytes = std::vector<unsigned char>;

bool starts(const Bytes& b, std::initializer_list<unsigned> sig) {
    if (b.size() < sig.size()) return false;
    std::size_t i = 0;
    for (unsigned c : sig)
        if (b[i++] != c) return false;
    return true;
}

// Reads n bytes, at most 4, highest first: 00 00 01 02 gives 258. There is no bounds check here;
// the caller makes sure that at + n lies within the data.
std::uint32_t be(const Bytes& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

// Same contract as be(), but starts from the last byte: 02 01 gives 258.
std::uint32_t le(const Bytes& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}

// The 64-bit parameters keep the product of two 32-bit sizes from wrapping.
std::optional<std::uint64_t> area(std::uint64_t w, std::uint64_t h) { return w * h; }

std::optional<std::uint64_t> png(const Bytes& b) {
    // The first chunk is IHDR: width and height, big-endian.
    if (b.size() < 24 || be(b, 12, 4) != 0x49484452u) return std::nullopt;
    // Eight signature bytes, a four-byte length and the four-byte type put the width at 16.
    return area(be(b, 16, 4), be(b, 20, 4));
}

std::optional<std::uint64_t> jpeg(const Bytes& b) {
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (b[i] != 0xFF) return std::nullopt;
        const unsigned marker = b[i + 1];
        if (marker == 0xFF) {
            ++i;  // fill byte
            continue;
        }
        // These markers stand alone, with no length field to skip by.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        const std::size_t length = be(b, i + 2, 2);
        // C4, C8 and CC lie in the frame range but carry no picture size.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (i + 9 > b.size()) return std::nullopt;
            // Marker, length and one precision byte come first, then the height before the width.
            return area(be(b, i + 7, 2), be(b, i + 5, 2));
        }
        if (marker == 0xD9 || marker == 0xDA || length < 2) return std::nullopt;
        // The length counts its own two bytes but not the marker: 16 moves on by 18.
        i += 2 + length;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> gif(const Bytes& b) {
    // The logical screen, then every image's own size: all frames are decoded.
    if (b.size() < 13) return std::nullopt;
    std::uint64_t total = static_cast<std::uint64_t>(le(b, 6, 2)) * le(b, 8, 2);
    std::size_t i = 13;
    // The low three bits give the colour table's size: 6 means 128 colours of 3 bytes, 384 in all.
    if (b[10] & 0x80) i += 3u << ((b[10] & 7) + 1);
    // Follows the length-prefixed blocks to the zero byte that ends them and steps over it.
    auto skip_blocks = [&] {
        while (i < b.size() && b[i] != 0) i += 1 + b[i];
        ++i;
    };
    while (i < b.size()) {
        const unsigned kind = b[i];
        if (kind == 0x3B) break;  // trailer
        if (kind == 0x21) {
            i += 2;
            skip_blocks();
        } else if (kind == 0x2C) {
            if (i + 10 > b.size()) return std::nullopt;
            total += static_cast<std::uint64_t>(le(b, i + 5, 2)) * le(b, i + 7, 2);
            // The sum is already over the limit, so the remaining frames cannot change the answer.
            if (total > max_pixels) return total;
            const unsigned flags = b[i + 9];
            i += 10;
            if (flags & 0x80) i += 3u << ((flags & 7) + 1);
            ++i;  // the code size
            skip_blocks();
        } else {
            return std::nullopt;
        }
    }
    return total;
}

std::optional<std::uint64_t> bmp(const Bytes& b) {
    if (b.size() < 26) return std::nullopt;
    const std::uint32_t header = le(b, 14, 4);
    if (header == 12) return area(le(b, 18, 2), le(b, 20, 2));
    auto w = static_cast<std::int32_t>(le(b, 18, 4)), h = static_cast<std::int32_t>(le(b, 22, 4));
    // Rows stored top-down have a negative height. Widening before negating also gives the lowest
    // 32-bit value a correct magnitude.
    auto mag = [](std::int32_t v) { return v < 0 ? -static_cast<std::uint64_t>(static_cast<std::int64_t>(v)) : static_cast<std::uint64_t>(v); };
    return area(mag(w), mag(h));
}

std::optional<std::uint64_t> tiff(const Bytes& b) {
    // The first directory: the one the decoder reads.
    const bool little = b[0] == 'I';
    auto num = [&](std::size_t at, int n) { return little ? le(b, at, n) : be(b, at, n); };
    if (b.size() < 8) return std::nullopt;
    const std::size_t ifd = num(4, 4);
    if (ifd + 2 > b.size()) return std::nullopt;
    const std::size_t count = num(ifd, 2);
    std::optional<std::uint64_t> w, h;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t e = ifd + 2 + 12 * k;
        if (e + 12 > b.size()) return std::nullopt;
        const unsigned tag = num(e, 2), type = num(e + 2, 2);
        // A 16-bit value fills the first two bytes of the four-byte value field in either byte
        // order.
        std::uint64_t value = type == 3 ? num(e + 8, 2) : type == 4 ? num(e + 8, 4) : 0;
        if (tag == 256) w = value;
        if (tag == 257) h = value;
    }
    if (!w || !h) return std::nullopt;
    return area(*w, *h);
}

}  // namespace

Format sniff(const std::vector<unsigned char>& b) {
    if (starts(b, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return Format::png;
    if (starts(b, {0xFF, 0xD8, 0xFF})) return Format::jpeg;
    if (starts(b, {'G', 'I', 'F', '8', '7', 'a'}) || starts(b, {'G', 'I', 'F', '8', '9', 'a'})) return Format::gif;
    if (starts(b, {'B', 'M'})) return Format::bmp;
    if (starts(b, {'I', 'I', 42, 0}) || starts(b, {'M', 'M', 0, 42})) return Format::tiff;
    return Format::none;
}

Format of_content_type(const std::string& content_type) {
    std::string t;
    // Parameters, blanks and case do not count: "Image/PNG; q=1" becomes "image/png".
    for (char c : content_type.substr(0, content_type.find(';')))
        if (c != ' ') t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t == "image/png" || t == "image/x-png") return Format::png;
    if (t == "image/jpeg" || t == "image/jpg" || t == "image/pjpeg") return Format::jpeg;
    if (t == "image/gif") return Format::gif;
    if (t == "image/bmp" || t == "image/x-bmp" || t == "image/x-ms-bmp") return Format::bmp;
    if (t == "image/tiff") return Format::tiff;
    return Format::none;
}

std::optional<std::uint64_t> declared_pixels(Format format, const std::vector<unsigned char>& bytes) {
    switch (format) {
        case Format::png: return png(bytes);
        case Format::jpeg: return jpeg(bytes);
        case Format::gif: return gif(bytes);
        case Format::bmp: return bmp(bytes);
        case Format::tiff: return tiff(bytes);
        case Format::none: break;
    }
    return std::nullopt;
}

}  // namespace picture
