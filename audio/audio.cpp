// OpenAL Soft output. One device and one context for the process, made
// current once; OpenAL Soft is thread-safe with a single current context, and
// each stream guards its own compound operations with a mutex.
#include "audio/audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "audio/decode.h"

namespace audio {
namespace {

class Device {
public:
    Device() {
        device_ = alcOpenDevice(nullptr);
        if (!device_) throw Error("cannot open the audio output device");
        context_ = alcCreateContext(device_, nullptr);
        if (!context_ || alcMakeContextCurrent(context_) != ALC_TRUE) {
            if (context_) alcDestroyContext(context_);
            alcCloseDevice(device_);
            throw Error("cannot start audio output on the device");
        }
    }
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    bool connected() const {
        ALCint value = ALC_TRUE;
        if (alcIsExtensionPresent(device_, "ALC_EXT_disconnect")) alcGetIntegerv(device_, ALC_CONNECTED, 1, &value);
        return value == ALC_TRUE;
    }

private:
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
};

// The device lives while the Output or any stream holds it, so a stream
// released after the Output is still torn down safely. A new Output while old
// streams still hold the device takes that device over: a second context
// would leave their sources in the wrong one.
std::mutex g_mutex;
std::shared_ptr<Device> g_output_device;  // set while an Output exists
std::weak_ptr<Device> g_live_device;

// Never runs under g_mutex: the last holder lets go outside it.
Device::~Device() {
    std::lock_guard lock(g_mutex);
    if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
}

std::shared_ptr<Device> current_device() {
    std::lock_guard lock(g_mutex);
    return g_output_device;
}

class AlStream final : public Stream {
public:
    AlStream(std::shared_ptr<Device> device, detail::Pcm pcm)
        : device_(std::move(device)),
          rate_(pcm.sample_rate),
          channels_(pcm.channels),
          frame_bytes_(2 * pcm.channels),
          length_(static_cast<std::int64_t>(pcm.samples.size()) * 2),
          frequency_(pcm.sample_rate) {
        alGenBuffers(1, &buffer_);
        if (!alIsBuffer(buffer_)) throw Error("cannot create an audio buffer");
        alBufferData(buffer_, channels_ == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.samples.data(),
                     static_cast<ALsizei>(length_), rate_);
        ALint size = 0;
        alGetBufferi(buffer_, AL_SIZE, &size);
        if (size != length_) {
            alDeleteBuffers(1, &buffer_);
            throw Error("cannot load the audio into the output device");
        }
        alGenSources(1, &source_);
        if (!alIsSource(source_)) {
            alDeleteBuffers(1, &buffer_);
            throw Error("cannot create an audio source (too many streams?)");
        }
        alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer_));
        // Pan is a direction only: no distance attenuation, relative to the
        // listener, straight ahead until set.
        alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source_, AL_ROLLOFF_FACTOR, 0.0f);
        alSource3f(source_, AL_POSITION, 0.0f, 0.0f, -1.0f);
        alSourcef(source_, AL_GAIN, 1.0f);
    }

    ~AlStream() override {
        std::lock_guard lock(mutex_);
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
        alDeleteBuffers(1, &buffer_);
    }

    void play() override {
        std::lock_guard lock(mutex_);
        start_locked();
    }

    void play_blocking() override {
        using clock = std::chrono::steady_clock;
        std::unique_lock lock(mutex_);
        start_locked();
        std::int64_t last = offset_locked();
        auto deadline = clock::now() + expected_locked(last);
        for (;;) {
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            lock.lock();
            if (!playing_locked()) return;
            std::int64_t now_at = offset_locked();
            // A seek backwards (from another thread) or a slower rate asks
            // for more time; a device that stops advancing does not.
            if (now_at < last) deadline = clock::now() + expected_locked(now_at);
            last = now_at;
            if (clock::now() > deadline) {
                alSourceStop(source_);
                rest_ = last;
                running_ = false;
                return;
            }
        }
    }

    void pause() override {
        std::lock_guard lock(mutex_);
        if (playing_locked()) alSourcePause(source_);
    }

    void stop() override {
        std::lock_guard lock(mutex_);
        alSourceStop(source_);
        alSourceRewind(source_);
        rest_ = 0;
        running_ = false;
    }

    bool is_playing() const override {
        std::lock_guard lock(mutex_);
        return playing_locked();
    }

    double volume() const override {
        std::lock_guard lock(mutex_);
        return volume_;
    }

    void set_volume(double v) override {
        if (std::isnan(v)) v = 0.0;
        v = std::clamp(v, 0.0, 1.0);
        std::lock_guard lock(mutex_);
        volume_ = v;
        alSourcef(source_, AL_GAIN, static_cast<ALfloat>(v));
    }

    void set_pan(double pan) override {
        if (!std::isfinite(pan)) throw Error("the pan must be a finite number");
        // 0 is hard left, 0.5 straight ahead, 1 hard right, on the unit
        // circle in front of the listener. Values beyond either end stay at
        // that side.
        double x = pan * 2.0 - 1.0;
        double z = -std::sqrt(std::max(0.0, 1.0 - x * x));
        std::lock_guard lock(mutex_);
        alSource3f(source_, AL_POSITION, static_cast<ALfloat>(x), 0.0f, static_cast<ALfloat>(z));
    }

    double frequency() const override {
        std::lock_guard lock(mutex_);
        return frequency_;
    }

    void set_frequency(double hz) override {
        if (!std::isfinite(hz) || hz <= 0.0) throw Error("the playback frequency must be above 0 Hz");
        std::lock_guard lock(mutex_);
        frequency_ = hz;
        alSourcef(source_, AL_PITCH, static_cast<ALfloat>(hz / rate_));
    }

    std::int64_t position() const override {
        std::lock_guard lock(mutex_);
        return offset_locked();
    }

    void set_position(std::int64_t bytes) override {
        bytes = std::clamp<std::int64_t>(bytes, 0, length_);
        bytes -= bytes % frame_bytes_;
        std::lock_guard lock(mutex_);
        ALint state = state_locked();
        if (state == AL_PLAYING || state == AL_PAUSED) {
            if (bytes >= length_) {
                // Seeking to the end ends the playback.
                alSourceStop(source_);
                rest_ = length_;
                running_ = false;
            } else {
                alSourcei(source_, AL_BYTE_OFFSET, static_cast<ALint>(bytes));
            }
        } else {
            rest_ = bytes;
        }
    }

    std::int64_t length() const override { return length_; }

    double length_seconds() const override { return bytes_to_seconds(length_); }

    double bytes_to_seconds(std::int64_t bytes) const override {
        return static_cast<double>(bytes / frame_bytes_) / rate_;
    }

    std::int64_t seconds_to_bytes(double seconds) const override {
        if (std::isnan(seconds)) return 0;
        double frames = std::round(seconds * rate_);
        double limit = static_cast<double>(INT64_MAX / 4);
        frames = std::clamp(frames, -limit, limit);
        return static_cast<std::int64_t>(frames) * frame_bytes_;
    }

private:
    ALint state_locked() const {
        ALint state = AL_INITIAL;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        // Playback that ended by itself leaves the stream at its end.
        if (state == AL_STOPPED && running_) {
            running_ = false;
            rest_ = length_;
        }
        return state;
    }

    bool playing_locked() const { return state_locked() == AL_PLAYING; }

    std::int64_t offset_locked() const {
        ALint offset = 0;
        alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
        ALint state = state_locked();  // after the offset: an end in between is seen
        if (state != AL_PLAYING && state != AL_PAUSED) return rest_;
        std::int64_t at = std::clamp<std::int64_t>(offset, 0, length_);
        return at - at % frame_bytes_;
    }

    void start_locked() {
        ALint state = state_locked();
        if (state == AL_PLAYING) return;
        if (state != AL_PAUSED) {
            std::int64_t from = rest_ >= length_ ? 0 : rest_;
            alSourceRewind(source_);
            alSourcei(source_, AL_BYTE_OFFSET, static_cast<ALint>(from));
        }
        alSourcePlay(source_);
        running_ = true;
        if (!device_->connected()) {
            running_ = false;
            throw Error("the audio output device is no longer available");
        }
    }

    // How long the rest from `at` takes at the present rate, with a margin.
    // Some OpenAL versions cap the pitch at 10, so no faster rate is assumed.
    std::chrono::steady_clock::duration expected_locked(std::int64_t at) const {
        double speed = std::min(frequency_ / rate_, 10.0);
        double seconds = bytes_to_seconds(length_ - at) / speed + 2.0;
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(std::min(seconds, 1e7)));
    }

    std::shared_ptr<Device> device_;
    const int rate_;
    const int channels_;
    const int frame_bytes_;
    const std::int64_t length_;
    ALuint buffer_ = 0;
    ALuint source_ = 0;

    mutable std::mutex mutex_;
    double volume_ = 1.0;
    double frequency_;
    // Where the stream stands while the source is neither playing nor
    // paused, and whether a playback we started may still be running.
    mutable std::int64_t rest_ = 0;
    mutable bool running_ = false;
};

}  // namespace

Output::Output() {
    std::lock_guard lock(g_mutex);
    if (g_output_device) throw Error("an audio output is already open");
    std::shared_ptr<Device> device = g_live_device.lock();
    if (!device) {
        device = std::make_shared<Device>();
        g_live_device = device;
    }
    g_output_device = std::move(device);
}

Output::~Output() {
    std::shared_ptr<Device> device;
    {
        std::lock_guard lock(g_mutex);
        device.swap(g_output_device);
    }
    // Outside the lock: the device closes here unless streams still hold it.
    device.reset();
}

std::unique_ptr<Stream> Stream::open(const std::string& path) {
    std::shared_ptr<Device> device = current_device();
    if (!device) throw Error("no audio output is open");
    detail::Pcm pcm = detail::decode_file(path);
    return std::make_unique<AlStream>(std::move(device), std::move(pcm));
}

}  // namespace audio
