/*
 * Makes test signals as interleaved float samples, stores them in sound files, reads wave files
 * back and measures what they hold. The generators fill a Sound, which is written either as plain
 * 16-bit PCM or through FFmpeg's converter, encoder and muxer in turn. A recording read back takes
 * the same form, so one set of measurements serves both. The usual path is to find the loud span,
 * take one channel out and measure level or pitch there, with positions counted in frames. No
 * state is kept between calls, and failed reads or encodes end in a runtime_error.
 */
#include "sound_files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace soundtest {

// Starts at sample c and steps by a whole frame: for L0 R0 L1 R1, channel 1 gives R0 R1. The
// channel count must be at least 1, or the index would not move.
std::vector<float> Sound::channel(int c) const {
    std::vector<float> out;
    out.reserve(frames());
    for (std::size_t i = c; i < samples.size(); i += channels) out.push_back(samples[i]);
    return out;
}

namespace {
const double kPi = std::acos(-1.0);

// Gain of a raised cosine fade: 0 at the first and last frame, 0.5 halfway through a fade and 1
// between them. Needs i < n, since n - 1 - i is unsigned. With a fade of 0 neither branch is taken
// and nothing is divided by it.
double edge(std::size_t i, std::size_t n, std::size_t fade) {
    if (i < fade) return 0.5 - 0.5 * std::cos(kPi * i / fade);
    if (n - 1 - i < fade) return 0.5 - 0.5 * std::cos(kPi * (n - 1 - i) / fade);
    return 1.0;
}
}  // namespace

Sound tone(double hz, double seconds, double level, int rate, int channels) {
    Sound s{rate, channels, {}};
    auto n = static_cast<std::size_t>(std::lround(seconds * rate));
    std::size_t fade = rate / 100;
    s.samples.reserve(n * channels);
    for (std::size_t i = 0; i < n; ++i) {
        // The phase comes from the frame index and not from a running sum, so rounding errors do
        // not build up over a long tone.
        float v = static_cast<float>(level * edge(i, n, fade) * std::sin(2 * kPi * hz * i / rate));
        for (int c = 0; c < channels; ++c) s.samples.push_back(v);
    }
    return s;
}

Sound steps(int pieces, double base, double step, int rate) {
    Sound s{rate, 1, {}};
    // The phase runs on across pieces, so the pitch changes without a jump in the waveform that
    // would be heard as a click.
    double phase = 0;
    for (int k = 0; k < pieces; ++k) {
        double hz = base + step * k;
        for (int i = 0; i < rate; ++i) {
            s.samples.push_back(static_cast<float>(0.5 * std::sin(phase)));
            phase += 2 * kPi * hz / rate;
        }
    }
    return s;
}

namespace {
// Appends the lowest `bytes` bytes of v, least significant first, as wave files need: 0x0102 in
// two bytes becomes 02 01.
void put(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
std::uint32_t get(const std::string& in, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    // The cast to unsigned char matters where char is signed: a byte such as 0xff would otherwise
    // extend to all ones and overwrite the higher bytes. The caller makes sure that the bytes
    // exist.
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}
}  // namespace

void write_wav16(const std::string& path, const Sound& s) {
    std::string out;
    auto data = static_cast<std::uint32_t>(s.samples.size() * 2);
    out += "RIFF";
    // The size in the RIFF header leaves out its own first 8 bytes, so the 44-byte header counts
    // as 36.
    put(out, 36 + data, 4);
    out += "WAVEfmt ";
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, s.channels, 2);
    put(out, s.rate, 4);
    put(out, s.rate * s.channels * 2, 4);
    put(out, s.channels * 2, 2);
    put(out, 16, 2);
    out += "data";
    put(out, data, 4);
    for (float f : s.samples) {
        // Clamping comes before scaling because a value above 1 would not fit 16 bits and would
        // wrap to the opposite sign.
        long v = std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f);
        put(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)), 2);
    }
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary) << out;
}

Sound read_wav(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::string in((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (in.size() < 12 || in.compare(0, 4, "RIFF") != 0 || in.compare(8, 4, "WAVE") != 0)
        throw std::runtime_error("not a wave file: " + path);
    Sound s;
    int format = 0, bits = 0;
    std::size_t at = 12;
    while (at + 8 <= in.size()) {
        std::string id = in.substr(at, 4);
        std::uint32_t size = get(in, at + 4, 4);
        std::size_t body = at + 8;
        if (id == "fmt ") {
            format = static_cast<int>(get(in, body, 2));
            s.channels = static_cast<int>(get(in, body + 2, 2));
            s.rate = static_cast<int>(get(in, body + 4, 4));
            bits = static_cast<int>(get(in, body + 14, 2));
            // The extensible header keeps the real format code in the first two bytes of its
            // sub-format, 24 bytes into the chunk.
            if (format == 0xFFFE) format = static_cast<int>(get(in, body + 24, 2));  // sub-format
        } else if (id == "data") {
            std::size_t end = in.size();
            // The stated size is used only if it is plausible. A size of 0, all ones or one beyond
            // the file is what an unfinished recording leaves behind, and then everything up to
            // the end of the file is taken as samples.
            if (size != 0 && size != 0xFFFFFFFFu && body + size <= in.size()) end = body + size;
            // The width comes from the format chunk, which therefore has to precede the data.
            // Without it the format matches no branch below and the first sample throws.
            int width = bits / 8;
            for (std::size_t p = body; p + width <= end; p += width) {
                if (format == 3 && bits == 32) {
                    std::uint32_t raw = get(in, p, 4);
                    float v;
                    std::memcpy(&v, &raw, 4);
                    s.samples.push_back(v);
                } else if (format == 1 && bits == 16) {
                    s.samples.push_back(static_cast<std::int16_t>(get(in, p, 2)) / 32768.0f);
                } else if (format == 1 && bits == 32) {
                    s.samples.push_back(static_cast<float>(static_cast<std::int32_t>(get(in, p, 4)) / 2147483648.0));
                } else if (format == 1 && bits == 8) {
                    // 8-bit wave samples are unsigned with silence at 128, unlike the wider signed
                    // ones.
                    s.samples.push_back((static_cast<int>(get(in, p, 1)) - 128) / 128.0f);
                } else {
                    throw std::runtime_error("unexpected wave format in " + path);
                }
            }
            // Drops an incomplete last frame, so 5 samples in stereo become 4 and the channels
            // stay aligned.
            s.samples.resize(s.samples.size() - s.samples.size() % s.channels);
            return s;
        }
        // Chunks start at even offsets, so one of 5 bytes is followed by a padding byte that has
        // to be skipped.
        at = body + size + (size & 1);
    }
    throw std::runtime_error("no data in " + path);
}

void encode(const std::string& path, const char* container, const char* codec_name, const Sound& s) {
    auto check = [&](int r, const char* what) {
        if (r < 0) throw std::runtime_error(std::string(what) + " failed for " + path);
    };
    const AVCodec* codec = avcodec_find_encoder_by_name(codec_name);
    if (!codec) throw std::runtime_error(std::string("no encoder ") + codec_name);
    AVFormatContext* oc = nullptr;
    check(avformat_alloc_output_context2(&oc, nullptr, container, path.c_str()), "output context");
    AVStream* st = avformat_new_stream(oc, nullptr);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    // Takes the first sample format that the encoder lists; the converter below turns the float
    // samples into it.
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    c->sample_rate = s.rate;
    av_channel_layout_default(&c->ch_layout, s.channels);
    if (std::strcmp(codec_name, "flac") != 0) c->bit_rate = 128000;
    // One tick is one sample, so the timestamps below are plain sample counts.
    c->time_base = AVRational{1, s.rate};
    c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    // Has to be set before the encoder is opened, because that is when it decides whether its
    // headers go into the extradata or the stream.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(c, codec, nullptr), "opening the encoder");
    check(avcodec_parameters_from_context(st->codecpar, c), "stream parameters");
    st->time_base = c->time_base;
    check(avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE), "opening the file");
    check(avformat_write_header(oc, nullptr), "writing the header");

    SwrContext* swr = nullptr;
    // Layout and rate are the same on both sides and only the sample format changes, so n frames
    // in give n frames out with none held back.
    check(swr_alloc_set_opts2(&swr, &c->ch_layout, c->sample_fmt, s.rate, &c->ch_layout, AV_SAMPLE_FMT_FLT, s.rate, 0,
                              nullptr),
          "converter");
    check(swr_init(swr), "converter");

    AVPacket* pkt = av_packet_alloc();
    // One frame may yield no packet or several, so this takes packets until the encoder has none
    // ready. Writing the header may have changed the stream's time base, hence the rescaling.
    auto write_packets = [&] {
        while (avcodec_receive_packet(c, pkt) == 0) {
            av_packet_rescale_ts(pkt, c->time_base, st->time_base);
            pkt->stream_index = st->index;
            check(av_interleaved_write_frame(oc, pkt), "writing a packet");
        }
    };
    bool variable = codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    bool small_last = codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
    int frame_size = (variable || c->frame_size <= 0) ? 1024 : c->frame_size;
    std::size_t total = s.frames();
    std::int64_t pts = 0;
    for (std::size_t at = 0; at < total; at += frame_size) {
        int n = static_cast<int>(std::min<std::size_t>(frame_size, total - at));
        std::vector<float> chunk(s.samples.begin() + at * s.channels, s.samples.begin() + (at + n) * s.channels);
        // Some encoders accept only full frames. With a frame size of 1000 and 2500 frames of
        // sound, the last 500 are filled up with silence to 1000.
        if (n < frame_size && !small_last && !variable) {
            chunk.resize(static_cast<std::size_t>(frame_size) * s.channels, 0.0f);
            n = frame_size;
        }
        AVFrame* frame = av_frame_alloc();
        frame->nb_samples = n;
        frame->format = c->sample_fmt;
        frame->sample_rate = s.rate;
        av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
        check(av_frame_get_buffer(frame, 0), "frame buffer");
        const std::uint8_t* in = reinterpret_cast<const std::uint8_t*>(chunk.data());
        check(swr_convert(swr, frame->data, n, &in, n), "conversion");
        frame->pts = pts;
        pts += n;
        check(avcodec_send_frame(c, frame), "encoding");
        // The encoder holds its own reference to the data it still needs, so the frame can be
        // freed right after sending.
        av_frame_free(&frame);
        write_packets();
    }
    // A null frame tells the encoder that the input has ended. The packets it was still holding
    // back come out in the call below; without it the end of the sound would be missing.
    avcodec_send_frame(c, nullptr);
    write_packets();
    // The trailer is written through the open file, so it has to come before the close.
    check(av_write_trailer(oc), "trailer");
    avio_closep(&oc->pb);
    av_packet_free(&pkt);
    swr_free(&swr);
    avcodec_free_context(&c);
    avformat_free_context(oc);
}

double rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
    to = std::min(to, x.size());
    // An empty or reversed range counts as silence, which also avoids a division by zero.
    if (to <= from) return 0.0;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

std::vector<bool> loud_windows(const Sound& s, std::size_t window, double threshold) {
    std::vector<std::vector<float>> ch;
    for (int c = 0; c < s.channels; ++c) ch.push_back(s.channel(c));
    std::vector<bool> out;
    // A last part shorter than a window is left out: 1000 frames in windows of 441 give two
    // entries. The window must not be 0, or the loop would not advance.
    for (std::size_t w = 0; w + window <= s.frames(); w += window) {
        bool loud = false;
        for (auto& x : ch) loud = loud || rms(x, w, w + window) > threshold;
        out.push_back(loud);
    }
    return out;
}

// Runs from the first loud 10 ms window to the end of the last, quiet ones between them included.
// At 44100 Hz, loud windows 3 to 7 give [1323, 3528). With no loud window the span stays empty.
Span loud_span(const Sound& s, double threshold) {
    const std::size_t window = static_cast<std::size_t>(s.rate) / 100;
    std::vector<bool> loud = loud_windows(s, window, threshold);
    Span span;
    bool found = false;
    for (std::size_t w = 0; w < loud.size(); ++w) {
        if (!loud[w]) continue;
        if (!found) span.first = w * window;
        found = true;
        span.last = (w + 1) * window;
    }
    return span;
}

double frequency(const std::vector<float>& x, int rate, std::size_t from, std::size_t to) {
    to = std::min(to, x.size());
    // Rising crossings count only after the signal has been clearly below
    // zero, so that noise near the axis adds none.
    double peak = 0;
    for (std::size_t i = from; i < to; ++i) peak = std::max(peak, static_cast<double>(std::fabs(x[i])));
    // The level that arms the counter follows the loudest sample, so quiet and loud recordings are
    // treated alike.
    const double h = peak * 0.2;
    double first = -1, last = -1;
    int count = 0;
    bool armed = false;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (x[i] < -h) armed = true;
        if (armed && x[i - 1] < 0 && x[i] >= 0) {
            // For -0.1 followed by 0.3 the crossing lies a quarter of the way between the two
            // samples, which makes short spans far more exact than whole sample positions.
            double t = (i - 1) + x[i - 1] / (x[i - 1] - x[i]);  // linear interpolation
            if (first < 0) first = t;
            last = t;
            ++count;
            armed = false;
        }
    }
    // One crossing marks no full period, so silence and very short ranges give 0.
    if (count < 2) return 0.0;
    // Five crossings enclose four periods: spread over 400 samples at 44100 Hz they give 4 / 400 *
    // 44100 = 441 Hz.
    return (count - 1) / (last - first) * rate;
}

}  // namespace soundtest
