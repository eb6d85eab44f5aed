// What a picture's bytes are, read from their headers alone: the format and
// the number of pixels a decoder would allocate for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace picture {

enum class Format { none, png, jpeg, gif, bmp, tiff };

// The format the bytes carry the signature of; none for any other (EMF, WMF,
// SVG, ...).
Format sniff(const std::vector<unsigned char>& bytes);

// The format a content type names, none for the others.
Format of_content_type(const std::string& content_type);

// The pixels the header declares (every frame of a GIF); nothing when the
// header cannot be read.
std::optional<std::uint64_t> declared_pixels(Format format, const std::vector<unsigned char>& bytes);

// Pictures beyond this are not decoded: the memory for them is not to be had.
constexpr std::uint64_t max_pixels = 100'000'000;

}  // namespace picture
