// The positioning sounds: for every shape of a slide its name is spoken and
// two tones play, panned by the corners' horizontal place and pitched by
// their vertical place.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "pptx/pptx.h"

namespace positioning {

// What the worker knows of one shape. Taken on the GUI thread, so the worker
// never touches the document while the user goes on editing it. A value that
// could not be read stays empty and ends the worker where reading it would.
struct ShapeInfo {
    std::optional<std::string> name;
    struct Box {
        std::int64_t left, top, width, height;
    };
    std::optional<Box> box;
};

// The slide's shapes in list order (groups replaced by their members). When
// the list itself cannot be read the result is one unreadable shape.
std::vector<ShapeInfo> snapshot(const pptx::Slide& slide);

// Ends a running sequence from another thread: every wait of its worker
// ends at once, so the worker stops at its next step (a tone that plays
// sounds to its end, at most 0.4 s).
class Stop {
public:
    void request();
    // Waits `seconds`; throws Stopped once a stop is asked for, before or meanwhile.
    void sleep(double seconds);

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
};

struct Stopped : std::runtime_error {
    Stopped() : std::runtime_error("the positioning sounds were stopped") {}
};

// What the worker uses of the world; the defaults are the real ones.
struct Env {
    std::shared_ptr<Stop> stop;  // what the real sleep waits on
    std::function<void(double seconds)> sleep;
    std::function<void(const std::string& text)> say;
    std::function<std::unique_ptr<audio::Stream>(const std::string& path)> open;
    std::function<double()> volume;
    std::string tone;  // the tone's sound file

    // Real sleeping, `speak`, audio streams, the default volume and c.wav
    // from the data folder. Call on the GUI thread.
    static Env real();
};

// Pan and playback frequency of a corner, as the tones use them. Throws when
// an extent is 0.
double pan(std::int64_t x, std::int64_t farleft);
double frequency(std::int64_t y, std::int64_t fardown);

// The worker's whole body. Any failure leaves it as an exception.
void playstuff(const std::vector<ShapeInfo>& shapes, const Env& env);

// Stops the sequence started last, if it still runs (GUI thread): a new
// request and the program's end do.
void stop_running();

}  // namespace positioning
