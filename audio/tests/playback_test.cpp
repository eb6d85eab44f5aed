// What the output device really played, recorded through the wave-file
// device: pan side, pitch, volume, pause and resume, seeking, and several
// streams at once.
#include <gtest/gtest.h>

#include <AL/alc.h>
#include <AL/alext.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "test_env.h"

namespace soundtest {
namespace {

using namespace std::chrono_literals;

std::string tone_file(const std::string& name, double hz, double seconds, int rate = 44100, int channels = 1) {
    std::string path = file_in_work_dir(name);
    write_wav16(path, tone(hz, seconds, 0.5, rate, channels));
    return path;
}

// Waits until `done` holds, for at most `limit`.
template <class F>
bool wait_for(F done, std::chrono::milliseconds limit = 5000ms) {
    // The deadline is looked at only after a failed check, so a condition that already holds
    // succeeds whatever the limit. A wait can overrun the limit by about one 2 ms sleep. The
    // steady clock keeps changes of the system time out of it.
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The middle of a span, away from fades and edges.
Span middle(Span s) {
    // A fifth goes at each end, so [0, 1000) becomes [200, 800). An empty span has size 0, loses
    // nothing and stays empty.
    std::size_t trim = s.size() / 5;
    return {s.first + trim, s.last - trim};
}

TEST(ToneFile, IsAShortSoftMonoSine) {
    Sound t = read_wav(VANDREL_TONE_FILE);
    EXPECT_EQ(t.rate, 44100);
    EXPECT_EQ(t.channels, 1);
    EXPECT_GE(t.seconds(), 0.3);
    EXPECT_LE(t.seconds(), 0.5);
    // Stops the test here on a missing or tiny recording, because front() and back() below need at
    // least one sample.
    ASSERT_GT(t.frames(), 100u);
    // Soft edges: no click at either end.
    EXPECT_LT(std::fabs(t.samples.front()), 0.01);
    EXPECT_LT(std::fabs(t.samples.back()), 0.01);
    // 44 frames are about 1 ms at 44100 Hz, so this looks at the whole start of the fade and not
    // just at one sample that may happen to be zero.
    EXPECT_LT(rms(t.samples, 0, 44), 0.02);
    // Loud enough to hear, with room for two tones at once.
    double level = rms(t.samples, t.frames() / 3, 2 * t.frames() / 3) * std::sqrt(2.0);
    // RMS times the square root of two is the peak of a sine. With each peak below 0.5, two such
    // tones added together stay below full scale.
    EXPECT_GT(level, 0.2);
    EXPECT_LT(level, 0.5);
    // Only the middle half is measured, which keeps the fades out of the zero crossing count.
    double hz = frequency(t.samples, t.rate, t.frames() / 4, 3 * t.frames() / 4);
    EXPECT_GT(hz, 200.0);
    EXPECT_LT(hz, 1000.0);

    // A stream can be opened only while an output exists, so the output comes first. Being
    // declared first, it is also destroyed after the stream.
    audio::Output out;
    auto s = audio::Stream::open(VANDREL_TONE_FILE);
    // Lengths are in bytes of decoded sound: two for each 16-bit mono frame.
    EXPECT_EQ(s->length(), static_cast<std::int64_t>(t.frames()) * 2);
    EXPECT_DOUBLE_EQ(s->length_seconds(), t.seconds());
    EXPECT_DOUBLE_EQ(s->frequency(), 44100.0);
}

// Bounds for the RMS of the left channel divided by that of the right, so values above 1 mean the
// sound leans left.
struct PanCase {
    double pan;
    double left_over_right_min, left_over_right_max;
};

TEST(Pan, SideFollowsPan) {
    std::string f = tone_file("pan.wav", 440, 0.25);
    const PanCase cases[] = {
        {0.0, 20.0, 1e9},   // hard left
        {0.25, 2.0, 20.0},  // left of centre
        {0.5, 0.95, 1.05},  // centre
        {0.75, 0.05, 0.5},  // right of centre
        {1.0, 0.0, 0.05},   // hard right
        {-0.5, 20.0, 1e9},  // beyond the left edge stays left
        {1.5, 0.0, 0.05},   // beyond the right edge stays right
    };
    double centre_total = 0;
    for (const PanCase& c : cases) {
        SCOPED_TRACE(c.pan);
        // Each pan value gets a recording of its own. The stream lives inside the lambda and is
        // gone before the recording is read back.
        Sound r = record([&] {
            auto s = audio::Stream::open(f);
            s->set_pan(c.pan);
            s->play_blocking();
        });
        ASSERT_EQ(r.channels, 2);
        Span span = middle(loud_span(r));
        ASSERT_FALSE(span.empty());
        double left = rms(r.channel(0), span.first, span.last);
        double right = rms(r.channel(1), span.first, span.last);
        // Makes sure that something was heard before the two sides are compared, since a ratio of
        // two near-silent channels would be only noise.
        ASSERT_GT(left + right, 0.1);
        double ratio = right > 0 ? left / right : 1e10;
        EXPECT_GE(ratio, c.left_over_right_min) << "left " << left << " right " << right;
        EXPECT_LE(ratio, c.left_over_right_max) << "left " << left << " right " << right;
        if (c.pan == 0.5) centre_total = left + right;
    }
    // The ratio at the centre would also be near 1 for two equally faint channels, so the level is
    // checked as well. The total starts at 0 and is set only by the 0.5 case.
    EXPECT_GT(centre_total, 0.2);
}

TEST(Pan, NonFiniteIsRefused) {
    audio::Output out;
    auto s = audio::Stream::open(tone_file("pan.wav", 440, 0.1));
    EXPECT_THROW(s->set_pan(std::nan("")), audio::Error);
    EXPECT_THROW(s->set_pan(INFINITY), audio::Error);
    // A finite value outside 0 to 1 is accepted, unlike NaN and infinity. SideFollowsPan shows
    // that such a value plays at the nearer edge.
    EXPECT_NO_THROW(s->set_pan(-3.0));
}

TEST(Pitch, PlaybackRateFollowsFrequency) {
    struct Case {
        int file_rate;
        double hz;
    };
    // 94100 Hz is the highest tone of the positioning sounds: 2.13 times
    // the tone's own rate. 441000 Hz shows the headroom above it.
    const Case cases[] = {{44100, 44100}, {44100, 22050}, {44100, 66150},
                          {44100, 94100}, {44100, 441000}, {22050, 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file_rate << " Hz file at " << c.hz << " Hz");
        const double tone_hz = 330.0, seconds = 0.3;
        std::string f = tone_file("pitch.wav", tone_hz, seconds, c.file_rate);
        // Pitch and duration both follow this ratio. A 22050 Hz file at 44100 Hz gives 2, so the
        // 330 Hz tone is heard at 660 Hz and its 0.3 s last 0.15 s.
        double speed = c.hz / c.file_rate;
        Sound r = record([&] {
            auto s = audio::Stream::open(f);
            // A new stream starts at the rate of its file, not at a fixed 44100 Hz; the 22050 Hz
            // case tells the two apart.
            EXPECT_DOUBLE_EQ(s->frequency(), c.file_rate);
            s->set_frequency(c.hz);
            EXPECT_DOUBLE_EQ(s->frequency(), c.hz);
            s->play_blocking();
        });
        // The threshold is half the default, so more of the soft edges counts as sound and the
        // span comes closer to the real duration checked below.
        Span span = loud_span(r, 0.01);
        ASSERT_FALSE(span.empty());
        Span mid = middle(span);
        double heard = frequency(r.channel(0), r.rate, mid.first, mid.last);
        EXPECT_NEAR(heard, tone_hz * speed, tone_hz * speed * 0.005);
        // The span is built from 10 ms windows, so its length can only be right to within a window
        // or so at each end. The 25 ms tolerance covers that.
        EXPECT_NEAR(static_cast<double>(span.size()) / r.rate, seconds / speed, 0.025);
    }
}

TEST(Pitch, NonPositiveOrNonFiniteIsRefused) {
    audio::Output out;
    auto s = audio::Stream::open(tone_file("pitch.wav", 440, 0.1));
    for (double hz : {0.0, -44100.0, std::nan(""), double(INFINITY)}) {
        SCOPED_TRACE(hz);
        EXPECT_THROW(s->set_frequency(hz), audio::Error);
        // A refused value must leave the earlier rate in place. Every pass of the loop checks this
        // on the same stream, so a value that slipped through would show.
        EXPECT_DOUBLE_EQ(s->frequency(), 44100.0);
    }
}

TEST(Volume, AmplitudeFollowsVolume) {
    std::string f = tone_file("volume.wav", 440, 0.25);
    // Plays the same tone at volume v and returns the RMS of the left channel, away from the
    // fades. The callers divide by the level at full volume, which cancels whatever the centre pan
    // and the device do to the level.
    auto level_at = [&](double v) {
        Sound r = record([&] {
            auto s = audio::Stream::open(f);
            s->set_volume(v);
            s->play_blocking();
        });
        // The threshold is a tenth of the default so that a quiet tone still yields a span.
        Span span = loud_span(r, 0.002);
        // At volume 0 no window is loud and the span is empty, so silence is reported as level 0.
        if (span.empty()) return 0.0;
        Span mid = middle(span);
        return rms(r.channel(0), mid.first, mid.last);
    };
    double full = level_at(1.0);
    // The level at full volume is the divisor of the checks below, so the test ends here if it is
    // near zero.
    ASSERT_GT(full, 0.1);
    EXPECT_NEAR(level_at(0.25) / full, 0.25, 0.01);
    EXPECT_NEAR(level_at(0.6) / full, 0.6, 0.01);
    EXPECT_LT(level_at(0.0), 0.001);
    // Out of range values are clamped before they reach the device.
    EXPECT_NEAR(level_at(3.0) / full, 1.0, 0.01);
}

TEST(Volume, ReadsBackClamped) {
    audio::Output out;
    auto s = audio::Stream::open(tone_file("volume.wav", 440, 0.1));
    EXPECT_DOUBLE_EQ(s->volume(), 1.0);
    const std::pair<double, double> cases[] = {
        {0.3, 0.3}, {0.0, 0.0}, {1.0, 1.0}, {1.7, 1.0}, {-0.3, 0.0}, {std::nan(""), 0.0}, {0.9 + 0.1 + 0.1, 1.0}};
    // All values go to one stream in turn, so each must replace the one before. NaN reads back as
    // 0, and 0.9 + 0.1 + 0.1, about 1.1, reads back as 1.
    for (auto [in, expected] : cases) {
        s->set_volume(in);
        EXPECT_DOUBLE_EQ(s->volume(), expected) << in;
    }
}

TEST(PauseResume, ResumesWherePaused) {
    std::string f = tone_file("long.wav", 440, 1.0);
    std::int64_t length = 0;
    Sound r = record([&] {
        auto s = audio::Stream::open(f);
        length = s->length();
        s->play();
        // A failed ASSERT inside the lambda leaves only the lambda. The recording is still closed
        // and the checks after it still run.
        ASSERT_TRUE(s->is_playing());
        // Waits on the stream's own position and not on a fixed sleep, so a device that starts
        // slowly does not lead to a pause before any sound.
        ASSERT_TRUE(wait_for([&] { return s->bytes_to_seconds(s->position()) >= 0.35; }));
        s->pause();
        EXPECT_FALSE(s->is_playing());
        std::int64_t paused_at = s->position();
        EXPECT_GT(paused_at, 0);
        EXPECT_LT(paused_at, length);
        std::this_thread::sleep_for(300ms);
        // 300 ms is far longer than a device update, so a position that still moved while paused
        // would show here. The same sleep makes the silent gap measured below.
        EXPECT_EQ(s->position(), paused_at);
        s->pause();  // pausing again changes nothing
        EXPECT_EQ(s->position(), paused_at);
        s->play();
        EXPECT_TRUE(s->is_playing());
        EXPECT_GE(s->position(), paused_at);
        // Playback is already running again, so the position may have moved on a little. Less than
        // 0.1 s proves that it neither started over nor skipped ahead.
        EXPECT_LT(s->position(), paused_at + s->seconds_to_bytes(0.1));
        ASSERT_TRUE(wait_for([&] { return !s->is_playing(); }, 3000ms));
        EXPECT_EQ(s->position(), length);
    });
    // Heard: the whole second once, with a silent gap of about 0.3 s.
    const std::size_t window = r.rate / 100;
    // Each entry stands for 10 ms of the recording, true where either channel is louder than 0.02.
    std::vector<bool> loud = loud_windows(r, window, 0.02);
    std::size_t loud_count = 0, longest_gap = 0, gap = 0;
    bool started = false;
    for (bool w : loud) {
        if (w) {
            loud_count++;
            // A gap counts only once sound follows it. Silence before the first loud window is
            // skipped through `started`, and silence after the last one is never compared.
            if (started) longest_gap = std::max(longest_gap, gap);
            started = true;
            gap = 0;
        } else if (started) {
            gap++;
        }
    }
    // A full second gives about 100 loud windows. Sound lost or repeated at the pause would move
    // the count by more than the 5 allowed.
    EXPECT_NEAR(loud_count * 0.01, 1.0, 0.05);
    EXPECT_GE(longest_gap * 0.01, 0.25);
}

TEST(Seek, FiveSecondsForwardAndBackWhilePlaying) {
    // Second k of the file is a sine of 300 + 60 k Hz, so the pitch heard
    // tells where in the file playback was.
    std::string f = file_in_work_dir("steps.wav");
    write_wav16(f, steps(12, 300, 60));
    // Turns a frequency back into a piece number: 660 Hz gives 6, while 485 Hz gives about 3.08,
    // too far from a whole number, and so -1. The tolerance of 0.05 is 3 Hz. A frequency of 0
    // gives -5, which the k >= 0 test below drops too.
    auto piece_of = [](double hz) {
        double k = (hz - 300) / 60;
        return std::fabs(k - std::round(k)) < 0.05 ? static_cast<int>(std::round(k)) : -1;
    };
    Sound r = record([&] {
        auto s = audio::Stream::open(f);
        // Starting at 1.2 s keeps each stretch inside one piece: about 1.2 to 1.45, then 6.45 to
        // 6.7, then 1.7 to 1.95.
        s->set_position(s->seconds_to_bytes(1.2));
        s->play();
        // Measures from the position at the time of the call, so only playback after a seek counts
        // and not the jump itself.
        auto advanced = [&](double by) {
            double from = s->bytes_to_seconds(s->position());
            return wait_for([&] { return s->bytes_to_seconds(s->position()) >= from + by; });
        };
        ASSERT_TRUE(advanced(0.25));
        double at = s->bytes_to_seconds(s->position());
        s->set_position(s->seconds_to_bytes(at + 5));
        // Playback goes on between the seek and this reading, hence a tolerance and not an exact
        // match.
        EXPECT_NEAR(s->bytes_to_seconds(s->position()), at + 5, 0.05);
        EXPECT_TRUE(s->is_playing());
        ASSERT_TRUE(advanced(0.25));
        at = s->bytes_to_seconds(s->position());
        s->set_position(s->seconds_to_bytes(at - 5));
        EXPECT_NEAR(s->bytes_to_seconds(s->position()), at - 5, 0.05);
        ASSERT_TRUE(advanced(0.25));
        s->stop();
    });
    // The pieces heard, in order, from 40 ms windows; a piece counts when
    // two windows in a row hold it, since a window across a jump mixes two.
    std::vector<int> heard;
    auto left = r.channel(0);
    const std::size_t window = r.rate / 25;
    int previous = -1;
    for (std::size_t w = 0; w + window <= left.size(); w += window) {
        // Windows that are nearly silent become -1 before their pitch is used, since zero
        // crossings in noise say nothing about the file.
        int k = rms(left, w, w + window) < 0.05 ? -1 : piece_of(frequency(left, r.rate, w, w + window));
        // A piece is added only when it differs from the last one added, so a stretch of many
        // windows gives one entry, and the return to piece 1 gives a second 1.
        if (k >= 0 && k == previous && (heard.empty() || heard.back() != k)) heard.push_back(k);
        previous = k;
    }
    EXPECT_EQ(heard, (std::vector<int>{1, 6, 1})) << testing::PrintToString(heard);
}

TEST(Position, GetAndSetInBytes) {
    audio::Output out;
    std::string f = file_in_work_dir("steps.wav");
    write_wav16(f, steps(12, 300, 60));
    auto s = audio::Stream::open(f);
    // 16-bit mono at 44100 Hz takes 88200 bytes per second.
    const std::int64_t per_second = 44100 * 2;

    EXPECT_EQ(s->length(), 12 * per_second);
    EXPECT_DOUBLE_EQ(s->length_seconds(), 12.0);
    EXPECT_DOUBLE_EQ(s->bytes_to_seconds(per_second), 1.0);
    EXPECT_EQ(s->seconds_to_bytes(7.5), per_second * 15 / 2);
    EXPECT_DOUBLE_EQ(s->bytes_to_seconds(s->seconds_to_bytes(12.5 - 5)), 7.5);
    EXPECT_EQ(s->position(), 0);
    EXPECT_FALSE(s->is_playing());

    // Not started: the position is kept for the start.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {per_second * 15 / 2, per_second * 15 / 2},
        {-100, 0},
        {3, 2},  // whole frames only
        {s->length() + 1000, s->length()},
        {s->length(), s->length()},
    };
    // A position that is set while stopped reads back at once: negative values become 0, values
    // past the end become the length, and 3 drops to 2 because a mono frame is two bytes.
    for (auto [in, expected] : cases) {
        s->set_position(in);
        EXPECT_EQ(s->position(), expected) << in;
    }
    s->pause();  // not playing: nothing to pause
    EXPECT_EQ(s->position(), s->length());
    EXPECT_FALSE(s->is_playing());

    // Started at the end, playback starts over.
    s->play();
    EXPECT_TRUE(s->is_playing());
    // The stream stood at the end of the 12 s file, so a position within the first second can only
    // come from a fresh start.
    EXPECT_LT(s->position(), per_second);

    // Playing: the seek takes effect at once.
    s->set_position(10 * per_second);
    std::int64_t at = s->position();
    EXPECT_GE(at, 10 * per_second);
    // The upper bound leaves a quarter of a second for the sound played between the seek and the
    // reading.
    EXPECT_LT(at, 10 * per_second + per_second / 4);

    // Paused: exactly there, and still paused.
    s->pause();
    s->set_position(4 * per_second);
    // Nothing advances while paused, so the match is exact here, unlike the range checked after a
    // seek during playback.
    EXPECT_EQ(s->position(), 4 * per_second);
    EXPECT_FALSE(s->is_playing());
    s->play();
    EXPECT_GE(s->position(), 4 * per_second);
    EXPECT_LT(s->position(), 4 * per_second + per_second / 4);

    // Seeking to the end ends the playback there.
    s->set_position(s->length());
    EXPECT_FALSE(s->is_playing());
    EXPECT_EQ(s->position(), s->length());

    s->play();
    // Stopping goes back to 0, whereas a pause keeps the position.
    s->stop();
    EXPECT_FALSE(s->is_playing());
    EXPECT_EQ(s->position(), 0);
    // A position set after a stop is kept for the next start, just as on a stream that was never
    // played.
    s->set_position(per_second);
    s->play();
    EXPECT_GE(s->position(), per_second);
}

TEST(Position, StereoCountsWholeFrames) {
    audio::Output out;
    auto s = audio::Stream::open(tone_file("stereo.wav", 440, 1.0, 48000, 2));
    // A stereo frame is four bytes, two for each channel, so a second at 48000 Hz is 192000 bytes.
    EXPECT_EQ(s->length(), 48000 * 4);
    EXPECT_DOUBLE_EQ(s->length_seconds(), 1.0);
    EXPECT_EQ(s->seconds_to_bytes(0.5), 96000);
    EXPECT_DOUBLE_EQ(s->bytes_to_seconds(96000), 0.5);
    // Byte 6 lies inside the second frame and is rounded down to that frame's start at 4. Starting
    // between channels would swap left and right.
    s->set_position(6);
    EXPECT_EQ(s->position(), 4);
}

TEST(PlayBlocking, ReturnsAtTheEndAndLeavesTheStreamThere) {
    audio::Output out;
    auto s = audio::Stream::open(tone_file("short.wav", 440, 0.3));
    s->set_frequency(88200);  // twice as fast: 0.15 s
    auto t0 = std::chrono::steady_clock::now();
    s->play_blocking();
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GT(took, 0.12);
    // The lower bound rules out a return before the 0.15 s have been played; the upper one leaves
    // room for the device to start and for a busy machine.
    EXPECT_LT(took, 0.6);
    EXPECT_FALSE(s->is_playing());
    EXPECT_EQ(s->position(), s->length());
    // Played again, it starts over.
    s->play();
    EXPECT_TRUE(s->is_playing());
    // Less than half the file rules out playback that stayed at the end.
    EXPECT_LT(s->position(), s->length() / 2);
}

TEST(PlayBlocking, ReturnsWhenAnotherThreadPausesOrStops) {
    audio::Output out;
    // The tone is much longer than the 1 s allowed below, so an early return can only be due to
    // the other thread.
    auto s = audio::Stream::open(tone_file("long.wav", 440, 3.0));
    for (bool pause : {true, false}) {
        SCOPED_TRACE(pause ? "pause" : "stop");
        std::thread other([&] {
            // Gives the main thread time to get into play_blocking before the stream is paused or
            // stopped.
            std::this_thread::sleep_for(200ms);
            if (pause) s->pause();
            else s->stop();
        });
        auto t0 = std::chrono::steady_clock::now();
        s->play_blocking();
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The thread uses the stream and the loop variable by reference and must be finished
        // before this pass ends. Destroying a thread that was not joined would end the process.
        other.join();
        EXPECT_LT(took, 1.0);
        EXPECT_FALSE(s->is_playing());
    }
}

TEST(PlayBlocking, GivesUpWhenTheDeviceStopsAdvancing) {
    audio::Output out;
    auto s = audio::Stream::open(tone_file("short.wav", 440, 0.3));
    // The output created above has made its context current, which gives the test the device to
    // stall.
    ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
    ASSERT_TRUE(device);
    ASSERT_TRUE(alcIsExtensionPresent(device, "ALC_SOFT_pause_device"));
    auto pause_device = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(device, "alcDevicePauseSOFT"));
    auto resume_device = reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(device, "alcDeviceResumeSOFT"));
    // Stops the device about 50 ms into the 0.3 s tone while play_blocking waits, so the position
    // no longer moves although nobody paused the stream.
    std::thread stall([&] {
        std::this_thread::sleep_for(50ms);
        pause_device(device);
    });
    auto t0 = std::chrono::steady_clock::now();
    s->play_blocking();
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    stall.join();
    // The device runs again before the stream and the output are torn down. The join comes first,
    // so the pause cannot arrive after this call.
    resume_device(device);
    // The rest of the tone plus the 2 second margin, and not much more.
    EXPECT_GT(took, 2.0);
    EXPECT_LT(took, 3.5);
    EXPECT_FALSE(s->is_playing());
}

TEST(Streams, SeveralAtOnceFromTwoThreads) {
    std::string low = tone_file("low.wav", 440, 0.3);
    std::string high = tone_file("high.wav", 660, 0.3);
    Sound r = record([&] {
        // A small barrier: each thread counts itself in and spins until both are there, so the two
        // tones overlap from the start.
        std::atomic<int> ready{0};
        auto player = [&](const std::string& file, double pan) {
            ready++;
            while (ready < 2) std::this_thread::yield();
            // A new stream for each round makes opening, playing and destroying run in both
            // threads at once, not just the mixing.
            for (int i = 0; i < 3; ++i) {
                auto s = audio::Stream::open(file);
                s->set_pan(pan);
                s->set_volume(0.8);
                s->play_blocking();
            }
        };
        std::thread a(player, low, 0.0);
        std::thread b(player, high, 1.0);
        a.join();
        b.join();
    });
    auto left = r.channel(0), right = r.channel(1);
    Span span = loud_span(r);
    // Three rounds of 0.3 s give at least 0.9 s; the limit of 0.8 s leaves room for the faint
    // edges.
    ASSERT_GT(span.size(), static_cast<std::size_t>(r.rate * 0.8));
    // Left held the low tone and right the high one, at the same time.
    std::size_t both = 0, windows = 0;
    // Windows of 50 ms hold 22 periods of the 440 Hz tone and 33 of the 660 Hz one, enough to tell
    // them apart within 5 Hz.
    const std::size_t window = r.rate / 20;
    for (std::size_t w = span.first; w + window <= span.last; w += window) {
        windows++;
        double fl = frequency(left, r.rate, w, w + window);
        double fr = frequency(right, r.rate, w, w + window);
        if (std::fabs(fl - 440) < 5 && std::fabs(fr - 660) < 5) both++;
    }
    // Not every window has to match, because the short gaps and fades between rounds spoil some.
    // More than half cannot be reached by playing the streams one after another.
    EXPECT_GT(both, windows / 2);
}

TEST(Output, OnlyOneAtATimeAndStreamsNeedIt) {
    std::string f = tone_file("t.wav", 440, 0.2);
    try {
        audio::Stream::open(f);
        // Reached only when open did not throw. FAIL leaves the test by a plain return, so the
        // handler below does not catch it.
        FAIL() << "opened a stream without an output";
    } catch (const audio::Error& e) {
        EXPECT_NE(std::string(e.what()).find("no audio output"), std::string::npos) << e.what();
    }
    audio::Output out;
    EXPECT_THROW(audio::Output second, audio::Error);
    // The refused second output must leave the first one working.
    EXPECT_NO_THROW(audio::Stream::open(f));
}

TEST(Output, StreamsMayOutliveIt) {
    std::string f = tone_file("t.wav", 440, 2.0);
    // Declared outside the block so that the stream is still there after the output has been
    // destroyed.
    std::unique_ptr<audio::Stream> kept;
    {
        audio::Output out;
        kept = audio::Stream::open(f);
        kept->play();
    }
    // The device stays open for the stream that still holds it.
    EXPECT_TRUE(kept->is_playing());
    std::int64_t at = kept->position();
    // A moving position shows that the device really goes on playing, which is_playing alone would
    // not prove.
    EXPECT_TRUE(wait_for([&] { return kept->position() > at; }));
    {
        // A new output takes the same device over; both streams play.
        audio::Output out;
        auto fresh = audio::Stream::open(f);
        fresh->play();
        EXPECT_TRUE(fresh->is_playing());
        EXPECT_TRUE(kept->is_playing());
        kept->pause();
        EXPECT_FALSE(kept->is_playing());
    }
    // The second output and its stream ended with the block above, so this drops the last holder
    // of the device before the next output is made.
    kept.reset();
    // With everything gone, a new output opens the device afresh.
    audio::Output out;
    auto s = audio::Stream::open(f);
    s->play();
    EXPECT_TRUE(s->is_playing());
}

}  // namespace
}  // namespace soundtest
