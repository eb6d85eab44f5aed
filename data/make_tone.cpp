// Writes the positioning tone: a short mono 16-bit sine with soft edges, so
// that two tones started together blend without clicks.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPitch = 523.25;   // C5; the player raises it up to about 2.1 times
constexpr double kSeconds = 0.4;
constexpr double kFade = 0.03;      // raised-cosine edges
constexpr double kLevel = 0.45;     // headroom for two tones at once

void put16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back(v & 0xff);
    out.push_back((v >> 8) & 0xff);
}
void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
void tag(std::vector<unsigned char>& out, const char* t) { out.insert(out.end(), t, t + 4); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
        return 2;
    }
    const double pi = std::acos(-1.0);
    const int frames = static_cast<int>(kRate * kSeconds);
    const int fade = static_cast<int>(kRate * kFade);

    std::vector<unsigned char> wav;
    const std::uint32_t data_bytes = static_cast<std::uint32_t>(frames) * 2;
    tag(wav, "RIFF");
    put32(wav, 36 + data_bytes);
    tag(wav, "WAVE");
    tag(wav, "fmt ");
    put32(wav, 16);
    put16(wav, 1);         // PCM
    put16(wav, 1);         // mono
    put32(wav, kRate);
    put32(wav, kRate * 2); // bytes per second
    put16(wav, 2);         // block align
    put16(wav, 16);        // bits per sample
    tag(wav, "data");
    put32(wav, data_bytes);
    for (int i = 0; i < frames; ++i) {
        double edge = 1.0;
        int from_end = frames - 1 - i;
        if (i < fade) edge = 0.5 - 0.5 * std::cos(pi * i / fade);
        else if (from_end < fade) edge = 0.5 - 0.5 * std::cos(pi * from_end / fade);
        double s = kLevel * edge * std::sin(2.0 * pi * kPitch * i / kRate);
        auto v = static_cast<std::int16_t>(std::lround(s * 32767.0));
        put16(wav, static_cast<std::uint16_t>(v));
    }

    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    bool ok = std::fwrite(wav.data(), 1, wav.size(), f) == wav.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        std::perror(argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
