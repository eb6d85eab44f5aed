// Decoding of every common format, from files the tests encode, and clean
// failures for files that hold no audio.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "audio/decode.h"
#include "test_env.h"

namespace soundtest {
namespace {

// One row gives both the file to make and the result expected from decoding it. A null container
// also leaves codec unused.
struct Format {
    const char* name;
    const char* file;
    const char* container;  // null: written by hand
    const char* codec;
    int rate;
    int channels;
    int decoded_channels;
    double length_slack;  // seconds of encoder padding allowed
};

const Format kFormats[] = {
    {"wav mono", "a.wav", nullptr, nullptr, 44100, 1, 1, 0.0},
    {"wav stereo", "b.wav", nullptr, nullptr, 22050, 2, 2, 0.0},
    {"mp3", "a.mp3", "mp3", "libmp3lame", 44100, 1, 1, 0.06},
    {"m4a (AAC)", "a.m4a", "ipod", "aac", 44100, 2, 2, 0.06},
    {"ogg vorbis", "a.ogg", "ogg", "libvorbis", 44100, 1, 1, 0.03},
    {"ogg opus", "a.opus", "ogg", "libopus", 48000, 1, 1, 0.03},
    {"flac", "a.flac", "flac", "flac", 44100, 1, 1, 0.0},
    {"flac 5.1, mixed down", "six.flac", "flac", "flac", 48000, 6, 2, 0.0},
};

std::string make_file(const Format& f, double hz, double seconds) {
    std::string path = file_in_work_dir(f.file);
    Sound s = tone(hz, seconds, 0.5, f.rate, f.channels);
    if (f.container) encode(path, f.container, f.codec, s);
    else write_wav16(path, s);
    return path;
}

TEST(Decode, EveryFormatGivesItsSound) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const double hz = 440, seconds = 0.5;
        std::string path = make_file(f, hz, seconds);
        audio::detail::Pcm pcm = audio::detail::decode_file(path);
        EXPECT_EQ(pcm.sample_rate, f.rate);
        ASSERT_EQ(pcm.channels, f.decoded_channels);
        // Samples divided by channels are frames, so 0.5 s at 22050 Hz in stereo is 22050 samples,
        // 11025 frames.
        double decoded = static_cast<double>(pcm.samples.size() / pcm.channels) / pcm.sample_rate;
        // FFmpeg's vorbis decoder drops the first 128 samples; encoders pad.
        EXPECT_NEAR(decoded, seconds, f.length_slack + 0.001);

        Sound got{pcm.sample_rate, pcm.channels, {}};
        for (auto v : pcm.samples) got.samples.push_back(v / 32768.0f);
        for (int c = 0; c < got.channels; ++c) {
            auto x = got.channel(c);
            std::size_t n = x.size();
            // Measures the middle half only, which keeps encoder padding and the edges of the tone
            // out. For 22050 frames that is 5512 to 16537.
            EXPECT_NEAR(frequency(x, got.rate, n / 4, 3 * n / 4), hz, 1.0) << "channel " << c;
            // A sine of amplitude 0.5 has an RMS of about 0.354. Mixing six channels down changes
            // the level, so there the test only asks that each side is clearly audible.
            if (f.channels == f.decoded_channels)
                EXPECT_NEAR(rms(x, n / 4, 3 * n / 4), 0.5 / std::sqrt(2.0), 0.03) << "channel " << c;
            else
                EXPECT_GT(rms(x, n / 4, 3 * n / 4), 0.1) << "channel " << c;
        }
    }
}

TEST(Decode, EveryFormatOpensAsAStream) {
    // Stream::open throws unless an Output exists.
    audio::Output out;
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        std::string path = make_file(f, 440, 0.5);
        auto s = audio::Stream::open(path);
        // The length is in bytes and must hold whole frames: 2 bytes per sample, so 4 per stereo
        // frame.
        EXPECT_EQ(s->length() % (2 * f.decoded_channels), 0);
        EXPECT_NEAR(s->length_seconds(), 0.5, f.length_slack + 0.001);
        EXPECT_DOUBLE_EQ(s->frequency(), f.rate);
        EXPECT_DOUBLE_EQ(s->bytes_to_seconds(s->length()), s->length_seconds());
    }
}

TEST(Decode, AudioPlaysFromAnEncodedFile) {
    // m4a is the usual form of sound embedded in decks.
    std::string path = make_file(kFormats[3], 523.25, 0.3);
    Sound r = record([&] { audio::Stream::open(path)->play_blocking(); });
    Span span = loud_span(r);
    ASSERT_GT(span.size(), static_cast<std::size_t>(r.rate / 5));
    // Cuts a fifth off both ends, so that the start and stop of playback do not disturb the
    // frequency measured in between.
    std::size_t trim = span.size() / 5;
    EXPECT_NEAR(frequency(r.channel(0), r.rate, span.first + trim, span.last - trim), 523.25, 1.0);
}

TEST(Decode, NameWithAColonIsAPlainFile) {
    std::string path = file_in_work_dir("take:1.wav");
    write_wav16(path, tone(440, 0.2));
    // 0.2 s of mono at 44100 Hz is 8820 samples.
    EXPECT_EQ(audio::detail::decode_file(path).samples.size(), 8820u);
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A 2x2 24-bit picture.
std::string bmp() {
    std::string b = "BM";
    // Appends the low n bytes of v, lowest first, as BMP requires: put(70, 4) gives 46 00 00 00 in
    // hex.
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    put(70, 4), put(0, 4), put(54, 4);
    put(40, 4), put(2, 4), put(2, 4), put(1, 2), put(24, 2), put(0, 4), put(16, 4);
    put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
    // A row of two 3-byte pixels is padded from 6 to 8 bytes, so two rows take 16. With the 54
    // header bytes that makes the 70 announced above.
    for (int i = 0; i < 16; ++i) b.push_back('\x7f');
    return b;
}

TEST(Decode, FilesWithoutAudioFailCleanly) {
    namespace fs = std::filesystem;
    // Without it every case would fail with "no audio output is open" before its file was even
    // looked at.
    audio::Output out;
    std::string wav_header_only;
    {
        std::string p = file_in_work_dir("full.wav");
        write_wav16(p, tone(440, 0.1));
        std::ifstream in(p, std::ios::binary);
        // Sizes the string first, because read fills its buffer in place.
        wav_header_only.assign(44, '\0');
        in.read(wav_header_only.data(), 44);
    }
    std::string text;
    for (int i = 0; i < 50; ++i) text += "This is a plain text file and holds no sound at all.\n";

    struct Case {
        const char* what;
        std::string name;
        // An empty string is not the same as none: it creates a file of zero bytes. The folder
        // case also has none, since its directory is made separately.
        std::optional<std::string> bytes;  // none: no such file
        const char* message_part;
    };
    const Case cases[] = {
        {"missing", "missing.wav", std::nullopt, "does not exist"},
        {"empty", "empty.mp3", std::string(), "empty.mp3"},
        {"text", "notes.txt", text, "notes.txt"},
        {"text named as audio", "notes.m4a", text, "notes.m4a"},
        {"picture", "picture.bmp", bmp(), "holds no audio"},
        {"wave header without samples", "hollow.wav", wav_header_only, "hollow.wav"},
        {"folder", "a-folder", std::nullopt, "a-folder"},
    };
    fs::create_directory(file_in_work_dir("a-folder"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = file_in_work_dir(c.name);
        if (c.bytes) write_bytes(path, *c.bytes);
        try {
            audio::Stream::open(path);
            // Reached only if open did not throw. An exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << "opened " << path;
        } catch (const audio::Error& e) {
            std::string msg = e.what();
            EXPECT_NE(msg.find(path), std::string::npos) << msg;
            // Two rows pin the wording that decode_file chooses itself; the others ask just for
            // the file name, as FFmpeg may supply the rest of the message.
            EXPECT_NE(msg.find(c.message_part), std::string::npos) << msg;
        }
    }
}

}  // namespace
}  // namespace soundtest
