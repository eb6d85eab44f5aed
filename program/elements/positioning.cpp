/*
 * Plays a slide's layout as sound on a worker thread. start_positioning() copies the shapes on the
 * GUI thread, stops the sequence before, and starts playstuff() with the copy and an Env.
 * playstuff() first measures how far the shapes reach, then speaks each name and plays tones for
 * the top left and bottom right corners relative to that reach. Its waits go through a Stop shared
 * with the GUI thread, and a request there surfaces in the worker as a Stopped exception.
 */
#include "elements/positioning.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "appstate.h"
#include "pptx/geometry.h"
#include "shell/helpers.h"
#include "shell/mywin.h"
#include "shell/workers.h"

namespace positioning {

std::vector<ShapeInfo> snapshot(const pptx::Slide& slide) {
    std::vector<pptx::Shape> shapes;
    try {
        shapes = pptx::list_shapes(slide);
    } catch (...) {
        // The worker reads the list right after the introduction; an
        // unreadable first shape ends it at the same point.
        return {ShapeInfo{}};
    }
    std::vector<ShapeInfo> out;
    out.reserve(shapes.size());
    // Name and box are read separately, so a failure in one still keeps the other. The box is
    // filled with all four numbers or not at all.
    for (const auto& shape : shapes) {
        ShapeInfo info;
        try {
            info.name = shape.name();
        } catch (...) {
        }
        try {
            info.box = ShapeInfo::Box{shape.left(), shape.top(), shape.width(), shape.height()};
        } catch (...) {
        }
        out.push_back(std::move(info));
    }
    return out;
}

void Stop::request() {
    {
        // The flag changes under the lock so that a sleeper between its check and its wait cannot
        // miss the wake-up.
        std::lock_guard lock(mutex_);
        requested_ = true;
    }
    wake_.notify_all();
}

void Stop::sleep(double seconds) {
    std::unique_lock lock(mutex_);
    // wait_for returns the flag: a request made earlier throws at once, and a plain timeout
    // returns normally. The flag is never cleared, so a Stop serves one sequence.
    if (wake_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return requested_; }))
        throw Stopped();
}

Env Env::real() {
    Env env;
    env.stop = std::make_shared<Stop>();
    // The closure owns a share of the Stop, which therefore outlives stop_running() dropping its
    // own.
    env.sleep = [stop = env.stop](double seconds) { stop->sleep(seconds); };
    env.say = [](const std::string& text) { speak(text); };
    env.open = [](const std::string& path) { return audio::Stream::open(path); };
    env.volume = [] { return g.volume.load(); };
    env.tone = (std::filesystem::path(data_dir()) / "c.wav").string();
    return env;
}

double pan(std::int64_t x, std::int64_t farleft) {
    if (farleft == 0) throw std::domain_error("no shape reaches right of the slide's left edge");
    return static_cast<double>(x) / static_cast<double>(farleft);
}

double frequency(std::int64_t y, std::int64_t fardown) {
    if (fardown == 0) throw std::domain_error("no shape reaches below the slide's top edge");
    // The top edge gives 94100, the lowest corner 44100, and halfway between 69100.
    return 94100.0 - 50000.0 * (static_cast<double>(y) / static_cast<double>(fardown));
}

namespace {

const ShapeInfo::Box& box_of(const ShapeInfo& shape) {
    if (!shape.box) throw std::runtime_error("the shape's position or size cannot be read");
    return *shape.box;
}

std::unique_ptr<audio::Stream> tone(const Env& env, std::int64_t x, std::int64_t y,
                                    std::int64_t farleft, std::int64_t fardown) {
    auto stream = env.open(env.tone);
    stream->set_pan(pan(x, farleft));
    stream->set_frequency(frequency(y, fardown));
    stream->set_volume(env.volume());
    return stream;
}

}  // namespace

void playstuff(const std::vector<ShapeInfo>& shapes, const Env& env) {
    env.sleep(0.5);
    env.say("You will now hear sounds representing positioning of the shapes on this slide. "
            "The heigher the pitch, the closer they are to the top of the screen.");

    // Starting at 0 means shapes lying wholly left of or above the slide leave an extent of 0,
    // which pan() or frequency() rejects.
    std::int64_t farleft = 0, fardown = 0;
    for (const auto& shape : shapes) {
        const auto& b = box_of(shape);
        if (b.left + b.width > farleft) farleft = b.left + b.width;
        if (b.top + b.height > fardown) fardown = b.top + b.height;
    }

    env.sleep(5);

    // Kept until the next pair is opened: a first tone that outlasts the
    // second (a shape of negative height) is not cut short.
    std::unique_ptr<audio::Stream> first, second;
    for (const auto& shape : shapes) {
        if (!shape.name) throw std::runtime_error("the shape's name cannot be read");
        env.say(*shape.name);
        env.sleep(1.5);
        const auto& b = box_of(shape);
        // Both streams are opened before either plays, so the two tones start close together; only
        // the second is waited for.
        auto a = tone(env, b.left, b.top, farleft, fardown);
        auto z = tone(env, b.left + b.width, b.top + b.height, farleft, fardown);
        first = std::move(a);
        second = std::move(z);
        first->play();
        second->play_blocking();
        env.sleep(0.5);
    }

    env.say("Finished.");
}

namespace {
std::shared_ptr<Stop> running;  // the sequence started last; GUI thread only
}  // namespace

void stop_running() {
    if (running) running->request();
    running.reset();
}

}  // namespace positioning

void Mywin::start_positioning(const pptx::Slide& slide) {
    // Everything the worker reads is copied here, on the GUI thread.
    auto shapes = positioning::snapshot(slide);
    auto env = positioning::Env::real();
    // One sequence at a time: the one before stops before this one speaks.
    positioning::stop_running();
    // Must follow stop_running(), which would otherwise stop the new sequence.
    positioning::running = env.stop;
    workers::start([shapes = std::move(shapes), env = std::move(env)] {
        positioning::playstuff(shapes, env);
    });
}
