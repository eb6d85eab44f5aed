// Sound output: one device, any number of streams decoded from files.
// No GUI here. Streams may be used from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace audio {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens the default output device for the life of the object. Only one may
// exist at a time (a second throws Error); opening a stream needs it. With
// ALSOFT_DRIVERS=null (CI) the null device is used. Every stream holds the
// device too, so a stream may outlive the Output safely: the device closes
// when the last of them goes, and an Output made meanwhile takes it over.
class Output {
public:
    Output();
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
};

class Stream {
public:
    // Decodes the whole file (wav, mp3, m4a/AAC, ogg, opus, flac, ...) at its
    // own sample rate. Mono stays mono, stereo stays stereo, more channels
    // are mixed down to stereo. Throws Error for a missing file, one that
    // holds no audio, or when no Output is open.
    static std::unique_ptr<Stream> open(const std::string& path);
    virtual ~Stream() = default;

    // Start or resume; returns at once. A stream at its end starts over.
    virtual void play() = 0;
    // Start and return when it has ended, or was paused or stopped by another
    // thread. Gives up (and stops) if the device fails to play the rest
    // within its length plus 2 seconds.
    virtual void play_blocking() = 0;
    virtual void pause() = 0;          // keeps the position
    virtual void stop() = 0;           // back to the start, not playing
    virtual bool is_playing() const = 0;

    virtual double volume() const = 0;         // 0.0 .. 1.0
    virtual void set_volume(double v) = 0;     // clamped to 0.0 .. 1.0; NaN is 0.0
    // 0 hard left, 0.5 centre, 1 hard right; values beyond stay at that side.
    // Only mono streams move: stereo keeps its own image. Throws Error for a
    // value that is not finite.
    virtual void set_pan(double pan) = 0;
    // Playback rate in Hz; the file's sample rate plays it as recorded.
    // Throws Error unless finite and above 0.
    virtual double frequency() const = 0;
    virtual void set_frequency(double hz) = 0;

    // Positions and lengths in bytes of the decoded 16-bit PCM (the stream's
    // own unit), in whole frames. set_position clamps to 0 .. length and, on a
    // stream not playing, sets where play() starts; a stream that played to
    // its end, or was set to its length, stands at its length.
    virtual std::int64_t position() const = 0;
    virtual void set_position(std::int64_t bytes) = 0;
    virtual std::int64_t length() const = 0;
    virtual double length_seconds() const = 0;
    virtual double bytes_to_seconds(std::int64_t bytes) const = 0;
    virtual std::int64_t seconds_to_bytes(double seconds) const = 0;
};

}  // namespace audio
