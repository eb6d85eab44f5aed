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
// exist at a time; streams need it. With ALSOFT_DRIVERS=null (CI) the null
// device is used.
class Output {
public:
    Output();
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
};

class Stream {
public:
    // Decodes the whole file (wav, mp3, m4a/AAC, ogg, flac, ...). Throws Error
    // for a missing file or one that holds no audio.
    static std::unique_ptr<Stream> open(const std::string& path);
    virtual ~Stream() = default;

    virtual void play() = 0;           // start or resume; returns at once
    virtual void play_blocking() = 0;  // start and return when it has ended
    virtual void pause() = 0;          // keeps the position
    virtual void stop() = 0;           // back to the start, not playing
    virtual bool is_playing() const = 0;

    virtual double volume() const = 0;         // 0.0 .. 1.0
    virtual void set_volume(double v) = 0;     // clamped to 0.0 .. 1.0
    virtual void set_pan(double pan) = 0;      // 0 left .. 1 right (values outside pass on)
    virtual double frequency() const = 0;      // playback rate in Hz
    virtual void set_frequency(double hz) = 0;

    // Positions and lengths in bytes of the decoded PCM (the stream's own unit).
    virtual std::int64_t position() const = 0;
    virtual void set_position(std::int64_t bytes) = 0;
    virtual std::int64_t length() const = 0;
    virtual double length_seconds() const = 0;
    virtual double bytes_to_seconds(std::int64_t bytes) const = 0;
    virtual std::int64_t seconds_to_bytes(double seconds) const = 0;
};

}  // namespace audio
