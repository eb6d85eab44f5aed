// Sound files for the tests: written by hand or through FFmpeg's encoders,
// and the wave-file recordings of the output device read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundtest {

// Interleaved samples in -1..1.
struct Sound {
    int rate = 44100;
    int channels = 1;
    std::vector<float> samples;

    std::size_t frames() const { return channels ? samples.size() / channels : 0; }
    double seconds() const { return static_cast<double>(frames()) / rate; }
    std::vector<float> channel(int c) const;
};

// A sine of `hz` with 10 ms soft edges, in every channel alike.
Sound tone(double hz, double seconds, double level = 0.5, int rate = 44100, int channels = 1);
// Consecutive one-second pieces, piece k a sine of hz(k) = base + step * k.
Sound steps(int pieces, double base, double step, int rate = 44100);

void write_wav16(const std::string& path, const Sound& s);

// Encodes through libavformat/libavcodec, e.g. ("mp3", "libmp3lame"),
// ("ipod", "aac"), ("ogg", "libvorbis"), ("ogg", "libopus"), ("flac", "flac").
void encode(const std::string& path, const char* container, const char* codec, const Sound& s);

// Reads a 16-bit, 32-bit integer or float wave file; tolerates the sizes of
// a file that was not closed properly.
Sound read_wav(const std::string& path);

// ---- analysis ----

double rms(const std::vector<float>& x, std::size_t from, std::size_t to);

// Frames where the mean of all channels' 10 ms RMS exceeds `threshold`.
struct Span {
    std::size_t first = 0, last = 0;  // [first, last)
    bool empty() const { return last <= first; }
    std::size_t size() const { return empty() ? 0 : last - first; }
};
// Windows of `window` frames whose RMS over any channel exceeds threshold.
std::vector<bool> loud_windows(const Sound& s, std::size_t window, double threshold);
Span loud_span(const Sound& s, double threshold = 0.02);

// Frequency from the rising zero crossings of x[from, to).
double frequency(const std::vector<float>& x, int rate, std::size_t from, std::size_t to);

}  // namespace soundtest
