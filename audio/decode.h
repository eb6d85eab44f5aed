// Whole-file decoding to interleaved signed 16-bit PCM.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audio::detail {

struct Pcm {
    int sample_rate = 0;
    int channels = 0;  // 1 or 2
    std::vector<std::int16_t> samples;  // interleaved
};

// Mono stays mono and stereo stays stereo; more channels are mixed down to
// stereo. Keeps the file's own sample rate. Throws audio::Error.
Pcm decode_file(const std::string& path);

}  // namespace audio::detail
