/*
 * Turns an audio file into one run of interleaved 16-bit samples with FFmpeg. decode_file opens
 * the container, picks one audio stream and sends its packets to the decoder; drain hands the
 * finished frames to a Converter, which appends them to the Pcm. The first frame fixes the channel
 * count and sample rate, and later frames are converted to match. Failures to open or convert
 * throw, while damage met during decoding costs only the sound it touches.
 */
#include "audio/decode.h"

#include <climits>
#include <memory>
#include <mutex>

#include "audio/audio.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

namespace audio::detail {
namespace {

std::string av_message(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

// The FFmpeg functions here take the address of a pointer and null it, so each deleter passes its
// own parameter.
struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SwrFreer {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

// Converts decoded frames of whatever layout and format into the output
// PCM. The converter is rebuilt when the input parameters change mid-file.
class Converter {
public:
    // Keeps a reference, so the Pcm must outlive the converter.
    explicit Converter(Pcm& out) : out_(out) {}
    ~Converter() { av_channel_layout_uninit(&in_layout_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    void add(const AVFrame* frame) {
        if (!swr_ || !same_input(frame)) {
            // The old converter may still hold samples, which setup would discard with it. On the
            // first frame there is none and flush returns at once.
            flush();
            setup(frame);
        }
        // An upper bound per channel that includes samples still buffered inside the converter;
        // convert trims the excess.
        int room = swr_get_out_samples(swr_.get(), frame->nb_samples);
        if (room <= 0) return;
        convert(room, const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    }

    void flush() {
        if (!swr_) return;
        int room = swr_get_out_samples(swr_.get(), 0);
        if (room > 0) convert(room, nullptr, 0);
    }

private:
    bool same_input(const AVFrame* f) const {
        return f->format == in_format_ && f->sample_rate == in_rate_ &&
               av_channel_layout_compare(&f->ch_layout, &in_layout_) == 0;
    }

    void setup(const AVFrame* f) {
        av_channel_layout_uninit(&in_layout_);
        // Some streams give a channel count without saying which speaker is which. The usual
        // layout for that count is assumed, and mono if there is no count.
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || f->ch_layout.nb_channels <= 0) {
            av_channel_layout_default(&in_layout_, f->ch_layout.nb_channels > 0 ? f->ch_layout.nb_channels : 1);
        } else {
            av_channel_layout_copy(&in_layout_, &f->ch_layout);
        }
        in_format_ = f->format;
        in_rate_ = f->sample_rate;
        if (in_rate_ <= 0) throw Error("the audio has no valid sample rate");

        // Decided once, by the first frame. If that is 5.1 at 48000 Hz, the output is stereo at
        // 48000 Hz, and a later mono frame at 44100 Hz is resampled and spread to both channels.
        if (out_.channels == 0) {
            out_.channels = in_layout_.nb_channels == 1 ? 1 : 2;
            out_.sample_rate = in_rate_;
        }
        AVChannelLayout out_layout;
        av_channel_layout_default(&out_layout, out_.channels);

        SwrContext* raw = nullptr;
        int r = swr_alloc_set_opts2(&raw, &out_layout, AV_SAMPLE_FMT_S16, out_.sample_rate, &in_layout_,
                                    static_cast<AVSampleFormat>(in_format_), in_rate_, 0, nullptr);
        // Takes ownership before the checks, so a converter that fails to initialise is still
        // freed when the error is thrown.
        swr_.reset(raw);
        if (r < 0 || !raw || (r = swr_init(raw)) < 0)
            throw Error("cannot convert the audio: " + av_message(r));
    }

    void convert(int room, const std::uint8_t** in, int in_count) {
        std::size_t old = out_.samples.size();
        // Grows to the worst case, then shrinks to what was written. With 2000 stereo samples
        // present, room 1100 and 1024 frames converted, the size goes to 4200 and ends at 4048.
        // The write pointer is taken after the resize, which may move the buffer.
        out_.samples.resize(old + static_cast<std::size_t>(room) * out_.channels);
        auto* dst = reinterpret_cast<std::uint8_t*>(out_.samples.data() + old);
        int got = swr_convert(swr_.get(), &dst, room, in, in_count);
        if (got < 0) {
            out_.samples.resize(old);
            throw Error("cannot convert the audio: " + av_message(got));
        }
        out_.samples.resize(old + static_cast<std::size_t>(got) * out_.channels);
        // AlStream passes the byte length to OpenAL as an int. For stereo at 44100 Hz the limit is
        // a little over 3 hours 22 minutes.
        if (out_.samples.size() * sizeof(std::int16_t) > static_cast<std::size_t>(INT_MAX))
            throw Error("the audio is too long to be played");
    }

    Pcm& out_;
    std::unique_ptr<SwrContext, SwrFreer> swr_;
    AVChannelLayout in_layout_{};
    int in_format_ = -1;
    int in_rate_ = 0;
};

// Receives every frame the decoder has ready.
void drain(AVCodecContext* ctx, AVFrame* frame, Converter& conv) {
    for (;;) {
        int r = avcodec_receive_frame(ctx, frame);
        // EAGAIN means the decoder wants another packet; EOF comes once it has been told to finish
        // and is empty.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
        if (r < 0) return;  // a damaged frame: keep what decoded
        conv.add(frame);
        av_frame_unref(frame);
    }
}

}  // namespace

Pcm decode_file(const std::string& path) {
    // The log level is one setting for the whole process. Errors reach the caller through the
    // exceptions instead.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    const std::string where = "\"" + path + "\"";

    // "file:" keeps a name with a colon from being read as a protocol, and
    // the whitelist keeps a playlist-like file from reaching out anywhere.
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    AVFormatContext* raw_fmt = nullptr;
    int r = avformat_open_input(&raw_fmt, ("file:" + path).c_str(), nullptr, &opts);
    // Freed before the result is checked, so both outcomes release it. A failed open has already
    // freed the format context.
    av_dict_free(&opts);
    if (r < 0) {
        if (r == AVERROR(ENOENT)) throw Error("cannot open " + where + ": the file does not exist");
        throw Error("cannot open " + where + " as audio: " + av_message(r));
    }
    std::unique_ptr<AVFormatContext, FormatCloser> fmt(raw_fmt);

    r = avformat_find_stream_info(fmt.get(), nullptr);
    if (r < 0) throw Error("cannot read " + where + " as audio: " + av_message(r));

    const AVCodec* codec = nullptr;
    int index = av_find_best_stream(fmt.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index == AVERROR_DECODER_NOT_FOUND) throw Error(where + " holds audio in a format that cannot be decoded");
    if (index < 0 || !codec) throw Error(where + " holds no audio");
    AVStream* stream = fmt->streams[index];

    std::unique_ptr<AVCodecContext, CodecFreer> ctx(avcodec_alloc_context3(codec));
    if (!ctx) throw Error("out of memory decoding " + where);
    r = avcodec_parameters_to_context(ctx.get(), stream->codecpar);
    if (r < 0) throw Error("cannot decode " + where + ": " + av_message(r));
    ctx->pkt_timebase = stream->time_base;
    r = avcodec_open2(ctx.get(), codec, nullptr);
    if (r < 0) throw Error("cannot decode " + where + ": " + av_message(r));

    // Only the chosen stream is demuxed into packets worth decoding.
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (static_cast<int>(i) != index) fmt->streams[i]->discard = AVDISCARD_ALL;

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame) throw Error("out of memory decoding " + where);

    Pcm pcm;
    {
        Converter conv(pcm);
        // A read error other than the end counts as a truncated file: what
        // was decoded so far is kept.
        while (av_read_frame(fmt.get(), packet.get()) >= 0) {
            if (packet->stream_index == index) {
                r = avcodec_send_packet(ctx.get(), packet.get());
                // The decoder takes no more input until its frames are collected, so the same
                // packet is sent again after draining.
                if (r == AVERROR(EAGAIN)) {
                    drain(ctx.get(), frame.get(), conv);
                    r = avcodec_send_packet(ctx.get(), packet.get());
                }
                // A damaged packet is skipped; later ones may decode.
                drain(ctx.get(), frame.get(), conv);
            }
            av_packet_unref(packet.get());
        }
        // A null packet makes the decoder release the frames it held back. Only after those are
        // converted can flush fetch the converter's own remainder; the other order would lose the
        // end of the sound.
        avcodec_send_packet(ctx.get(), nullptr);
        drain(ctx.get(), frame.get(), conv);
        conv.flush();
    }

    if (pcm.samples.empty() || pcm.channels == 0) throw Error(where + " holds no audio that can be decoded");
    return pcm;
}

}  // namespace audio::detail
