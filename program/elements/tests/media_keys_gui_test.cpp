// The media keys on a real stream of a generated sound file.
#include <thread>

#include <wx/uiaction.h>

#include "editor_fixture.h"

namespace {

namespace fs = std::filesystem;

// Calls the editor's media methods on a stream kept in win->handle and checks the stream's
// position, volume and playing state and the messages shown. MediaKeys calls the methods directly:
// load() generates a sound file and makes it the current stream, while seek() and at() set and
// read the position in seconds. MediaKeyPresses sends simulated key strokes instead, while the
// screen brought up by play_audio() is showing. seek() and at() dereference win->handle unchecked,
// so a stream has to be stored there first.
class MediaKeys : public fixture::Editor {
protected:
    void SetUp() override {
        fixture::Editor::SetUp();
        win = new Mywin(nullptr, "Vandrel Presentation test");
        g.cl = win;
    }
    // A 125-second sound as the current stream, not playing.
    audio::Stream& load(double seconds = 125) {
        // One directory serves all tests of the process, so a file generated once is found again
        // by the exists() check. The name carries the length in tenths of a second: 125 gives
        // sound1250.wav.
        static support::TempDir sounds;
        auto name = "sound" + std::to_string(static_cast<int>(seconds * 10)) + ".wav";
        auto file = sounds.path / name;
        if (!fs::exists(file)) support::make_sound(sounds.path, name, seconds);
        win->handle = audio::Stream::open(file.string());
        win->handle->set_volume(g.volume.load());
        return *win->handle;
    }
    double at() { return win->handle->bytes_to_seconds(win->handle->position()); }
    void seek(double s) { win->handle->set_position(win->handle->seconds_to_bytes(s)); }
    // One sample frame at 44100 Hz, about 23 microseconds, plus a little slack for floating-point
    // rounding.
    static constexpr double kFrame = 1.0 / 44100 + 1e-9;
};

TEST_F(MediaKeys, SeekFiveSecondsWithinTheStream) {
    auto& s = load();
    const double len = s.length_seconds();
    ASSERT_NEAR(len, 125.0, 0.01);
    // A step is five seconds, cut off at the ends: back from 3.0 gives 0.0 and not -2.0, and
    // forward from len - 2 gives len. Starting at an end leaves the position there.
    struct {
        bool forward;
        double from, to;
    } table[] = {
        {false, 3.0, 0.0},      {false, 12.5, 7.5},     {false, 0.0, 0.0},
        {true, 10.0, 15.0},     {true, len - 2, len},    {true, len - 5, len},
        {true, len, len},
    };
    for (auto& row : table) {
        SCOPED_TRACE((row.forward ? "forward from " : "backward from ") + std::to_string(row.from));
        seek(row.from);
        if (row.forward)
            win->forward();
        else
            win->backward();
        // Two frames of tolerance, as both the seek and the step can be rounded to a frame.
        EXPECT_NEAR(at(), row.to, 2 * kFrame);
        EXPECT_FALSE(s.is_playing());  // seeking neither starts nor pauses
    }
}

TEST_F(MediaKeys, VolumeStepsStopAtTheEnds) {
    auto& s = load();
    s.play();
    // A step is 0.1, cut off at 0 and 1: up from 0.95 gives 1.0, down from 0.05 gives 0.0.
    struct {
        bool up;
        double from, to;
    } table[] = {
        {true, 1.0, 1.0}, {true, 0.95, 1.0}, {true, 0.5, 0.6},
        {false, 0.05, 0.0}, {false, 0.0, 0.0}, {false, 0.5, 0.4},
    };
    for (auto& row : table) {
        SCOPED_TRACE((row.up ? "up from " : "down from ") + std::to_string(row.from));
        s.set_volume(row.from);
        if (row.up)
            win->upvolume();
        else
            win->downvolume();
        EXPECT_NEAR(s.volume(), row.to, 1e-12);
        EXPECT_TRUE(s.is_playing());  // silent, but still playing
    }
    // The steps change the stream's volume only. The test never sets g.volume, so it counts on 0.5
    // at the start.
    EXPECT_DOUBLE_EQ(g.volume.load(), 0.5);  // the setting stays
}

TEST_F(MediaKeys, PlayPauseResumesWhereItPaused) {
    auto& s = load();
    win->playpause();
    EXPECT_TRUE(s.is_playing());
    guitest::pump(400);
    win->playpause();
    EXPECT_FALSE(s.is_playing());
    const double paused = at();
    EXPECT_GT(paused, 0.2);
    guitest::pump(400);
    // A paused stream stays where it is, although another 400 ms have gone by.
    EXPECT_NEAR(at(), paused, kFrame);
    win->playpause();
    EXPECT_TRUE(s.is_playing());
    const double resumed = at();
    // The lower bound rules out a restart from the beginning; the upper one leaves room for what
    // plays before at() is read.
    EXPECT_GE(resumed, paused - kFrame);
    EXPECT_LT(resumed, paused + 0.2);
}

TEST_F(MediaKeys, MediaInformationTellsLengthAndPosition) {
    wxCommandEvent key;
    // Called before load(), so this one reports that there is no media.
    win->mediainfo(key);
    load();
    // The fraction is dropped, not rounded: 3.7 is told as 3 seconds.
    seek(3.7);
    win->mediainfo(key);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "There is no playing media.");
    EXPECT_EQ(messages.shown[1].text,
              "the currently loaded media file is 2 minutes 5 seconds long. It is at 3 seconds.");
    for (auto& m : messages.shown) {
        EXPECT_EQ(m.caption, "Information.");
        EXPECT_TRUE(m.style & wxICON_INFORMATION);
    }
}

TEST_F(MediaKeys, WithoutAStreamTheAltKeysDoNothing) {
    // No load() here: win->handle is empty, and unlike mediainfo() these methods show no message
    // about it.
    win->playpause();
    win->backward();
    win->forward();
    win->downvolume();
    win->upvolume();
    EXPECT_FALSE(win->handle);
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace

namespace {

// The keys themselves, through the key table the shown screen installed:
// on the audio-extraction screen they act on the stream playing already.
class MediaKeyPresses : public fixture::Editor {};

TEST_F(MediaKeyPresses, WorkOnTheExtractionScreen) {
    auto source = support::corpus("poi-EmbeddedAudio.pptx");
    if (source.empty()) GTEST_SKIP();
    open(source);
    static support::TempDir sounds;
    win->handle = audio::Stream::open(support::make_sound(sounds.path, "long.wav", 60).string());
    auto& s = *win->handle;
    // The stream is not started until Alt+P below, so the position moves by the keys alone: 20
    // here, 25 after one step forward.
    s.set_position(s.seconds_to_bytes(20));

    auto [slide, row] = first_audio();
    ASSERT_GE(slide, 0);
    focus(slide, row);
    win->play_audio();
    ASSERT_TRUE(win->progress);
    // Keep the screen up: the timer now looks at a request that never ends.
    auto held = std::make_shared<ExtractionState>();
    win->extraction = held;
    win->Raise();
    win->progress->SetFocus();
    wxUIActionSimulator keys;
    // Without a window manager the keyboard follows the pointer.
    keys.MouseMove(win->GetScreenRect().GetPosition() + wxPoint(20, 20));
    guitest::pump(200);
    keys.Char('m', wxMOD_CONTROL);
    guitest::pump_until([&] { return !messages.shown.empty(); }, 3000);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "the currently loaded media file is 1 minute long. It is at 20 seconds.");

    // Simulated keys go to the window that has the focus, so it must be back on the progress
    // control after the message.
    ASSERT_TRUE(guitest::pump_until([&] { return has_focus(win->progress); }));
    keys.Char(WXK_RIGHT, wxMOD_ALT);
    guitest::pump(300);
    EXPECT_NEAR(s.bytes_to_seconds(s.position()), 25.0, 0.01);
    keys.Char(WXK_DOWN, wxMOD_ALT);
    guitest::pump(100);
    // One step down from 1.0; unlike load(), this test sets no volume on the stream.
    EXPECT_NEAR(s.volume(), 0.9, 1e-9);
    keys.Char('p', wxMOD_ALT);
    guitest::pump(100);
    EXPECT_TRUE(s.is_playing());
    // Ends the held request, after which the timer has to take the screen down within five
    // seconds.
    held->pro.store(101, std::memory_order_release);
    EXPECT_TRUE(guitest::pump_until([&] { return win->panel2 == nullptr; }, 5000));
}

}  // namespace
