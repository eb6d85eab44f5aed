// The positioning worker with the real tone, the real speech server and the
// real audio output; a thin recorder around the streams and the speech call
// keeps the timeline and the values handed to each stream.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>

#include "appstate.h"
#include "elements/positioning.h"
#include "pptx/geometry.h"
#include "support.h"

namespace {

using positioning::ShapeInfo;
// Runs positioning::playstuff() on a few shapes and checks what is said and played, in which
// order, when and with which values. recorded_env() wraps the real speech and open calls, and
// Recorded wraps each opened stream, so that they leave timed events in a Timeline, which tests
// read through of(), said() and value(). Shapes come from deck_snapshot(), which writes a deck and
// reads it back, or straight from shape(). The worker runs in real time, so time checks have
// tolerances, and a Timeline has to outlive the environment and streams that refer to it.
constexpr std::int64_t IN = 914400;
// Compared letter for letter with what is spoken, so any change of wording has to be made on both
// sides.
const std::string kIntro =
    "You will now hear sounds representing positioning of the shapes on this slide. The heigher "
    "the pitch, the closer they are to the top of the screen.";

// stream is -1 for speech. value is filled for pan, frequency and volume only, and text for "say"
// only.
struct Event {
    double t;
    std::string what;  // "say", "open", "pan", "frequency", "volume", "play", "played"
    int stream = -1;
    double value = 0;
    std::string text{};
};

// The mutex lets a test read the events while a worker on another thread is still adding to them.
struct Timeline {
    std::mutex m;
    std::vector<Event> events;
    int streams = 0;
    void add(Event e) {
        std::lock_guard lock(m);
        // Stamped under the lock, so the events stand in time order. The 0 that callers pass for t
        // is overwritten here.
        e.t = support::now();
        events.push_back(std::move(e));
    }
    // Returns copies, so a result stays valid while further events are added, and the lock is not
    // held while the caller examines it.
    std::vector<Event> of(const std::string& what) {
        std::lock_guard lock(m);
        std::vector<Event> out;
        for (auto& e : events)
            if (e.what == what) out.push_back(e);
        return out;
    }
};

// Passes every call to the real stream and notes the values it was given.
class Recorded : public audio::Stream {
public:
    // Takes over the real stream but only refers to the log. The id is the number the stream got
    // when it was opened, counting from 0.
    Recorded(std::unique_ptr<audio::Stream> real, Timeline& log, int id)
        : real_(std::move(real)), log_(log), id_(id) {}
    void play() override {
        // Noted before the real call, so the time is that of the request to play.
        log_.add({0, "play", id_});
        real_->play();
    }
    // Logs "play" like play() does, so every started tone counts once. "played" follows only when
    // the real call has returned, which marks the end of the tone; if the call throws, there is
    // none.
    void play_blocking() override {
        log_.add({0, "play", id_});
        real_->play_blocking();
        log_.add({0, "played", id_});
    }
    void pause() override { real_->pause(); }
    void stop() override { real_->stop(); }
    bool is_playing() const override { return real_->is_playing(); }
    double volume() const override { return real_->volume(); }
    void set_volume(double v) override {
        log_.add({0, "volume", id_, v});
        real_->set_volume(v);
    }
    void set_pan(double p) override {
        log_.add({0, "pan", id_, p});
        real_->set_pan(p);
    }
    double frequency() const override { return real_->frequency(); }
    void set_frequency(double hz) override {
        log_.add({0, "frequency", id_, hz});
        real_->set_frequency(hz);
    }
    std::int64_t position() const override { return real_->position(); }
    void set_position(std::int64_t b) override { real_->set_position(b); }
    std::int64_t length() const override { return real_->length(); }
    double length_seconds() const override { return real_->length_seconds(); }
    double bytes_to_seconds(std::int64_t b) const override { return real_->bytes_to_seconds(b); }
    std::int64_t seconds_to_bytes(double s) const override { return real_->seconds_to_bytes(s); }

private:
    std::unique_ptr<audio::Stream> real_;
    Timeline& log_;
    int id_;
};

positioning::Env recorded_env(Timeline& log) {
    auto env = positioning::Env::real();
    // The original function is copied out before the member is replaced, so that the new one can
    // call it.
    auto say = env.say;
    env.say = [say, &log](const std::string& text) {
        log.add({0, "say", -1, 0, text});
        say(text);
    };
    auto open = env.open;
    env.open = [open, &log](const std::string& path) -> std::unique_ptr<audio::Stream> {
        // Opened before anything is logged: if this throws, no number is used up and no "open"
        // event appears.
        auto real = open(path);
        int id;
        {
            // The lock covers only the counter. log.add() below takes the same mutex, which is not
            // recursive, so holding it until then would deadlock.
            std::lock_guard lock(log.m);
            id = log.streams++;
        }
        log.add({0, "open", id});
        return std::make_unique<Recorded>(std::move(real), log, id);
    };
    return env;
}

std::vector<std::string> said(Timeline& log) {
    std::vector<std::string> out;
    for (auto& e : log.of("say")) out.push_back(e.text);
    return out;
}

// The value of `what` set on stream `id`.
double value(Timeline& log, const std::string& what, int id) {
    // The first matching event decides; later settings of the same stream are not looked at.
    for (auto& e : log.of(what))
        if (e.stream == id) return e.value;
    ADD_FAILURE() << "stream " << id << " got no " << what;
    // NAN equals nothing, so the caller's comparison fails as well.
    return NAN;
}

// Position and size in EMU, 914400 to the inch.
struct Box {
    std::string name;
    std::int64_t left, top, width, height;
};

// A one-slide deck from the default template with these rectangles, read back.
std::vector<ShapeInfo> deck_snapshot(const support::TempDir& dir, const std::vector<Box>& boxes,
                                     const std::string& group = {}) {
    auto path = dir.path / "deck.pptx";
    {
        pptx::Presentation prs;
        auto slide = prs.slides().add_slide(support::blank_layout(prs));
        // Only the given boxes should be left as shapes, otherwise the layout's placeholders would
        // be played too.
        for (auto& ph : slide.placeholders()) ph.delete_shape();
        for (auto& b : boxes) {
            auto s = slide.shapes().add_shape("rect", pptx::Emu(b.left), pptx::Emu(b.top),
                                              pptx::Emu(b.width), pptx::Emu(b.height));
            s.set_name(b.name);
        }
        prs.save(path.string());
    }
    // Goes into the saved file in front of the boxes, so the members of the group come first in
    // the snapshot.
    if (!group.empty()) support::prepend_shape_xml(path, "ppt/slides/slide1.xml", group);
    pptx::Presentation back(path.string());
    // The snapshot is used after this presentation is gone, so it must not refer back to the
    // document.
    return positioning::snapshot(back.slides()[0]);
}

class Positioning : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops what earlier tests said, so that wait_spoken() counts from zero.
        support::clear_spoken();
        g.volume.store(0.5);
    }
    support::TempDir dir;
    Timeline log;
};

TEST_F(Positioning, EmptySlideSpeaksIntroductionThenFinishedWithoutTone) {
    auto shapes = deck_snapshot(dir, {});
    ASSERT_TRUE(shapes.empty());
    const double start = support::now();
    positioning::playstuff(shapes, recorded_env(log));
    auto says = log.of("say");
    ASSERT_EQ(says.size(), 2u);
    EXPECT_EQ(says[0].text, kIntro);
    // The introduction comes half a second after the start, and five seconds more pass before the
    // next step, even with no shapes.
    EXPECT_NEAR(says[0].t - start, 0.5, 0.2);
    EXPECT_EQ(says[1].text, "Finished.");
    EXPECT_NEAR(says[1].t - says[0].t, 5.0, 0.3);
    EXPECT_TRUE(log.of("open").empty());
    // The log shows what was handed to the speech call, this what the speech server received.
    EXPECT_EQ(support::wait_spoken(2), (std::vector<std::string>{kIntro, "Finished."}));
    if (support::wave_device()) {
        auto rec = support::recording();
        // The first argument picks the channel: false is left, true is right.
        EXPECT_LT(rec.level(false, start, support::now()), 1.0);
        EXPECT_LT(rec.level(true, start, support::now()), 1.0);
    }
}

TEST_F(Positioning, GroupMembersEachGetTheirNameAndTwoTones) {
    // The group itself gets no name or tone, only its two members: three shapes with two tones
    // each make six streams.
    auto shapes = deck_snapshot(dir, {{"Lone", 4 * IN, 3 * IN, IN, IN}},
                                support::group_xml(40, "Group 40", {"Member A", "Member B"}));
    ASSERT_EQ(shapes.size(), 3u);
    positioning::playstuff(shapes, recorded_env(log));

    EXPECT_EQ(said(log),
              (std::vector<std::string>{kIntro, "Member A", "Member B", "Lone", "Finished."}));
    EXPECT_EQ(support::wait_spoken(5),
              (std::vector<std::string>{kIntro, "Member A", "Member B", "Lone", "Finished."}));
    ASSERT_EQ(log.of("open").size(), 6u);

    // Per shape: the first tone starts, the second plays to its end.
    auto says = log.of("say");
    auto plays = log.of("play");
    auto played = log.of("played");
    ASSERT_EQ(plays.size(), 6u);
    // Only the second tone of a pair is played blocking, so there is one "played" for each shape.
    ASSERT_EQ(played.size(), 3u);
    EXPECT_NEAR(says[1].t - says[0].t, 5.0, 0.3);
    // Shape i uses streams 2i and 2i + 1. Its name is says[1 + i], after the introduction, and
    // says[2 + i] is the next name or, for the last shape, "Finished.".
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(plays[2 * i].stream, 2 * i);
        EXPECT_EQ(plays[2 * i + 1].stream, 2 * i + 1);
        EXPECT_NEAR(plays[2 * i].t - says[1 + i].t, 1.5, 0.2);
        EXPECT_NEAR(plays[2 * i + 1].t, plays[2 * i].t, 0.05);  // together
        EXPECT_GT(played[i].t - plays[2 * i + 1].t, 0.1);          // the tone's length
        EXPECT_NEAR(says[2 + i].t - played[i].t, 0.5, 0.2);
    }
}

TEST_F(Positioning, ExtremeCornersGetTheEdgeValuesAndOutsideOnesPassOn) {
    // Differs from the 0.5 set in SetUp(), so the check below shows that the tones take their
    // volume from g.volume.
    g.volume.store(0.25);
    auto shapes = deck_snapshot(dir, {{"Corner", 0, 0, IN, IN},
                                      {"Far", 2 * IN, 2 * IN, IN, IN},
                                      {"Outside", -IN, -IN, IN, IN}});
    ASSERT_EQ(shapes.size(), 3u);
    positioning::playstuff(shapes, recorded_env(log));
    ASSERT_EQ(log.of("open").size(), 6u);

    // The extents are the right-most and lowest edges, here both 3 inches from Far (2 + 1). Pan is
    // x / extent and frequency is 94100 - 50000 * y / extent. Corner's lower right at 1 inch gives
    // 1/3 and about 77433 Hz. Outside starts at -1 inch, which gives -1/3 and about 110767 Hz:
    // values out of range are passed on as they are.
    struct Expect {
        int stream;
        double pan, frequency;
    } table[] = {
        {0, 0.0, 94100.0},                       // Corner, top-left
        {1, 1.0 / 3, 94100.0 - 50000.0 / 3},     // Corner, bottom-right
        {2, 2.0 / 3, 94100.0 - 50000.0 * 2 / 3}, // Far, top-left
        {3, 1.0, 44100.0},                       // Far, bottom-right: the extents
        {4, -1.0 / 3, 94100.0 + 50000.0 / 3},    // Outside, left of and above the origin
        {5, 0.0, 94100.0},
    };
    for (auto& e : table) {
        SCOPED_TRACE("stream " + std::to_string(e.stream));
        EXPECT_DOUBLE_EQ(value(log, "pan", e.stream), e.pan);
        EXPECT_DOUBLE_EQ(value(log, "frequency", e.stream), e.frequency);
        EXPECT_DOUBLE_EQ(value(log, "volume", e.stream), 0.25);
    }
    EXPECT_EQ(log.of("say").back().text, "Finished.");
    if (support::wave_device()) {
        // Each pair really sounded.
        support::now();
        auto rec = support::recording();
        auto plays = log.of("play");
        // One look per pair, as both tones start together. The channels are added up because a
        // tone may lie on one side only.
        for (std::size_t i = 0; i < plays.size(); i += 2) {
            const double t = plays[i].t;
            EXPECT_GT(rec.level(false, t, t + 0.5) + rec.level(true, t, t + 0.5), 1000.0)
                << "silence after stream " << plays[i].stream << " started";
        }
    }
}

// Two shapes of no width: one on the left edge, one at the right-most extent;
// both tones of each sound on that shape's side.
TEST_F(Positioning, TonesComeOutOnTheShapesSide) {
    if (!support::wave_device()) GTEST_SKIP() << "needs the wave-file device";
    // Without width, both corners of a shape have the same x, so its two tones share one pan: 0 /
    // 2 = 0 for Left and 2 / 2 = 1 for Right.
    auto shapes = deck_snapshot(dir, {{"Left", 0, 0, 0, IN}, {"Right", 2 * IN, 0, 0, IN}});
    positioning::playstuff(shapes, recorded_env(log));
    auto plays = log.of("play");
    ASSERT_EQ(plays.size(), 4u);
    EXPECT_DOUBLE_EQ(value(log, "pan", 0), 0.0);
    EXPECT_DOUBLE_EQ(value(log, "pan", 3), 1.0);
    support::now();
    auto rec = support::recording();
    // plays[0] and plays[2] are the first tones of the two shapes.
    const double l0 = plays[0].t, r0 = plays[2].t;
    double left_l = rec.level(false, l0, l0 + 1.0), left_r = rec.level(true, l0, l0 + 1.0);
    double right_l = rec.level(false, r0, r0 + 1.0), right_r = rec.level(true, r0, r0 + 1.0);
    EXPECT_GT(left_l, 1000.0) << "no sound for the left shape";
    EXPECT_GT(right_r, 1000.0) << "no sound for the right shape";
    // The levels are compared as a ratio, since a little sound may reach the other channel.
    EXPECT_GT(left_l, 4 * left_r);
    EXPECT_GT(right_r, 4 * right_l);
}

// A stop asked for from another thread ends the worker at its next step,
// wherever it is: in the long wait, before a tone, or during one.
TEST_F(Positioning, AStopEndsTheWorkerAtItsNextStep) {
    auto shapes = deck_snapshot(dir, {{"First", 0, 0, IN, IN}, {"Second", IN, IN, IN, IN}});
    // reached tells from the log when the worker is at the point in question; said is all that may
    // have been spoken by the end.
    struct Case {
        const char* while_;
        std::function<bool(Timeline&)> reached;
        std::vector<std::string> said;
    } cases[] = {
        {"waiting before the first name", [](Timeline& l) { return l.of("say").size() == 1; }, {kIntro}},
        {"waiting after the first name", [](Timeline& l) { return l.of("say").size() == 2; }, {kIntro, "First"}},
        {"the first tone plays", [](Timeline& l) { return l.of("play").size() == 2; }, {kIntro, "First"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.while_);
        // A new Timeline for each case, because the conditions count events from zero. It is
        // declared outside the thread and outlives it through the join() below.
        Timeline events;
        auto env = recorded_env(events);
        // Plain variables are enough: the worker writes them, and they are read only after join().
        bool stopped = false;
        double ended = 0;
        std::thread worker([&] {
            try {
                positioning::playstuff(shapes, env);
            } catch (const positioning::Stopped&) {
                stopped = true;
            }
            ended = support::now();
        });
        while (!c.reached(events)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const double asked = support::now();
        env.stop->request();
        worker.join();
        EXPECT_TRUE(stopped);
        // At most the rest of a tone (0.4 s) lies between the request and the
        // end; the next step alone would take 1.5 s.
        EXPECT_LT(ended - asked, 1.0);
        // The speech ends with the last name said before the request, without "Finished.".
        EXPECT_EQ(said(events), c.said);
        for (auto& e : events.of("open")) EXPECT_LT(e.t, asked) << "a tone opened after the stop";
    }
}

// Where a failure ends the worker: what was said stays, nothing further
// sounds or is said, and "Finished." never comes.
struct Failure {
    // Also becomes the suffix of the test's name, so it must consist of letters, digits and
    // underscores and be unique among the cases.
    const char* name;
    std::vector<ShapeInfo> shapes;
    bool missing_tone;
    std::vector<std::string> said;
    double ends_after;  // seconds from the start
};

class PositioningFailure : public ::testing::TestWithParam<Failure> {
protected:
    void SetUp() override { support::clear_spoken(); }
    Timeline log;
};

TEST_P(PositioningFailure, EndsTheWorkerWhereItHappens) {
    const auto& f = GetParam();
    auto env = recorded_env(log);
    // Opening the tone fails only when the first shape's turn comes, so its name has been said by
    // then.
    if (f.missing_tone) env.tone = "/nonexistent/folder/c.wav";
    const double start = support::now();
    EXPECT_ANY_THROW(positioning::playstuff(f.shapes, env));
    EXPECT_NEAR(support::now() - start, f.ends_after, 0.3);
    EXPECT_EQ(said(log), f.said);
    // No tone starts in any of the cases, not even the first of a pair.
    EXPECT_TRUE(log.of("play").empty());
    EXPECT_EQ(support::wait_spoken(f.said.size()), f.said);
    if (support::wave_device()) {
        auto rec = support::recording();
        EXPECT_LT(rec.level(false, start, support::now()) + rec.level(true, start, support::now()),
                  1.0);
    }
}

// Builds a shape with a known box directly, without going through a deck; a size that could not be
// read is std::nullopt in its place.
ShapeInfo shape(const std::string& name, std::int64_t l, std::int64_t t, std::int64_t w,
                std::int64_t h) {
    return ShapeInfo{name, ShapeInfo::Box{l, t, w, h}};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PositioningFailure,
    ::testing::Values(
        // Every shape lies above the top edge: no height to divide by.
        Failure{"ZeroExtents",
                {shape("Above", 0, -2 * IN, IN, IN), shape("Also above", IN, -3 * IN, IN, IN)},
                false,
                {kIntro, "Above"},
                7.0},
        Failure{"MissingTone",
                {shape("First", 0, 0, IN, IN), shape("Second", IN, IN, IN, IN)},
                true,
                {kIntro, "First"},
                7.0},
        // A size that could not be read ends it before the 5-second wait.
        Failure{"UnreadableSize", {ShapeInfo{"Broken", std::nullopt}}, false, {kIntro}, 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
