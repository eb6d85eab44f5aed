// "Play Audio." on real decks in a real window: the extraction screen, the
// worker reading the saved file, and playback as the current stream.
#include <sys/resource.h>

#include <cctype>
#include <csignal>
#include <fstream>

#include <gtk/gtk.h>

#include "editor_fixture.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kNotPlayable = "the file does not seem to be playable.";

struct Request {
    std::vector<int> gauge;  // every value the gauge showed
    double took = 0;         // until the screen closed
    bool focus_on_gauge = false;
    std::string gauge_name, caption;
    bool editor_hidden = false;
};

class Extraction : public fixture::Editor {
protected:
    // "Play Audio." on the focused element; pumps until the screen is gone.
    Request play() {
        Request r;
        const double start = support::now();
        win->play_audio();
        if (!win->panel2 || !win->progress) {
            ADD_FAILURE() << "no extraction screen";
            return r;
        }
        r.focus_on_gauge = has_focus(win->progress);
        r.gauge_name = win->progress->GetName().utf8_string();
        r.editor_hidden = !win->panel->IsShown();
        for (auto* child : win->panel2->GetChildren())
            if (auto* text = dynamic_cast<wxStaticText*>(child)) r.caption = text->GetLabel().utf8_string();
        EXPECT_TRUE(guitest::pump_until(
            [&] {
                if (win->progress) r.gauge.push_back(win->progress->GetValue());
                return win->panel2 == nullptr;
            },
            10000));
        r.took = support::now() - start;
        return r;
    }

    void expect_screen(const Request& r) {
        EXPECT_EQ(r.caption, "Extracting sound.");
        EXPECT_EQ(r.gauge_name, "Extracting File.");
        EXPECT_TRUE(r.focus_on_gauge);
        EXPECT_TRUE(r.editor_hidden);
        for (int v : r.gauge) EXPECT_TRUE(v == 0 || v == 20 || v == 50) << v;
        EXPECT_GE(r.took, 0.5);
        // Back in the editor, elements list focused, the timer stopped.
        EXPECT_TRUE(win->panel->IsShown());
        EXPECT_EQ(win->progress, nullptr);
        EXPECT_TRUE(guitest::pump_until([&] { return has_focus(win->slideinfo); }));
        ASSERT_TRUE(win->timer);
        EXPECT_FALSE(win->timer->IsRunning());
    }

    std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    void open_and_focus_audio(const fs::path& source) {
        open(source);
        auto [s, e] = first_audio();
        ASSERT_GE(s, 0) << "no audio element";
        focus(s, e);
    }
};

class CorpusExtraction : public Extraction, public ::testing::WithParamInterface<const char*> {};

TEST_P(CorpusExtraction, PlaysTheEmbeddedSoundAtTheDefaultVolume) {
    auto source = support::corpus(GetParam());
    if (source.empty()) GTEST_SKIP() << GetParam() << " is not here";
    g.volume.store(0.3);
    open_and_focus_audio(source);
    auto r = play();
    expect_screen(r);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    ASSERT_TRUE(win->handle);
    EXPECT_TRUE(win->handle->is_playing());
    EXPECT_DOUBLE_EQ(win->handle->volume(), 0.3);
    EXPECT_EQ(slurp(temp / "media1.mp3"), support::read_member(source, "ppt/media/media1.mp3"));
    EXPECT_DOUBLE_EQ(g.volume.load(), 0.3);
}

INSTANTIATE_TEST_SUITE_P(Decks, CorpusExtraction,
                         ::testing::Values("poi-EmbeddedAudio.pptx", "tika-testPPT_embeddedMP3.pptx",
                                           "pypptx-act-props.pptm"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (auto& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// The element follows a group: its row counts the group's members.
TEST_F(Extraction, TheElementAfterAGroupIsTheOneExtracted) {
    auto source = support::corpus("poi-EmbeddedAudio.pptx");
    if (source.empty()) GTEST_SKIP();
    fs::copy_file(source, deck);
    support::prepend_shape_xml(deck, "ppt/slides/slide1.xml",
                               support::group_xml(60, "Group 60", {"Member A", "Member B"}));
    open(deck);
    ASSERT_EQ(first_audio(), (std::pair<long, long>{0, 2}));
    focus(0, 2);
    auto r = play();
    expect_screen(r);
    EXPECT_TRUE(messages.shown.empty());
    ASSERT_TRUE(win->handle);
    EXPECT_TRUE(win->handle->is_playing());
    EXPECT_EQ(slurp(temp / "media1.mp3"), support::read_member(source, "ppt/media/media1.mp3"));
}

TEST_F(Extraction, ADeletedDeckFileGivesTheMessageAndNoStream) {
    auto source = support::corpus("poi-EmbeddedAudio.pptx");
    if (source.empty()) GTEST_SKIP();
    open_and_focus_audio(source);
    fs::remove(deck);
    auto r = play();
    expect_screen(r);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kNotPlayable);
    EXPECT_EQ(messages.shown[0].caption, "Error!");
    EXPECT_TRUE(messages.shown[0].style & wxICON_INFORMATION);
    EXPECT_FALSE(win->handle);
    // The media keys still find no stream.
    wxCommandEvent key;
    win->forward(&key);
    win->mediainfo(key);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, "There is no playing media.");
    EXPECT_EQ(messages.shown[1].caption, "Information.");
}

// Later requests: a new stream replaces the old at the default volume; a
// failed one leaves the earlier stream playing and plays no earlier file.
TEST_F(Extraction, LaterRequestsReplaceOrKeepTheStream) {
    auto source = support::corpus("poi-EmbeddedAudio.pptx");
    if (source.empty()) GTEST_SKIP();
    open_and_focus_audio(source);
    play();
    ASSERT_TRUE(win->handle);
    audio::Stream* first = win->handle.get();
    win->upvolume();
    win->upvolume();
    EXPECT_NEAR(first->volume(), 0.7, 1e-9);

    auto r = play();
    expect_screen(r);
    ASSERT_TRUE(win->handle);
    EXPECT_NE(win->handle.get(), first);
    EXPECT_DOUBLE_EQ(win->handle->volume(), 0.5);
    EXPECT_TRUE(win->handle->is_playing());
    audio::Stream* second = win->handle.get();

    fs::remove(deck);
    r = play();
    expect_screen(r);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kNotPlayable);
    EXPECT_EQ(win->handle.get(), second);
    EXPECT_TRUE(second->is_playing());
}

// A default volume outside 0.0 .. 1.0 (a hand-edited settings file) reaches
// the stream clamped.
TEST_F(Extraction, TheDefaultVolumeIsClampedForTheStream) {
    auto source = support::corpus("poi-EmbeddedAudio.pptx");
    if (source.empty()) GTEST_SKIP();
    open_and_focus_audio(source);
    for (auto [setting, expected] : {std::pair{1.7, 1.0}, std::pair{-0.2, 0.0}}) {
        g.volume.store(setting);
        play();
        ASSERT_TRUE(win->handle);
        EXPECT_DOUBLE_EQ(win->handle->volume(), expected) << setting;
        EXPECT_TRUE(win->handle->is_playing());
    }
    EXPECT_TRUE(messages.shown.empty());
}

// Closing the main window while the screen is up: nothing calls into the
// window afterwards, and the worker still ends.
TEST_F(Extraction, ClosingTheWindowDuringAnExtractionIsSafe) {
    auto source = support::corpus("poi-EmbeddedAudio.pptx");
    if (source.empty()) GTEST_SKIP();
    open_and_focus_audio(source);
    win->play_audio();
    ASSERT_TRUE(win->timer && win->timer->IsRunning());
    auto state = win->extraction;
    wxTimer* timer = win->timer;
    win->Destroy();
    win = nullptr;
    guitest::pump(1200);
    EXPECT_FALSE(timer->IsRunning());
    EXPECT_EQ(state->pro.load(), 101);
    EXPECT_TRUE(messages.shown.empty());
}

// What a screen reader is told while the screen is up: the focused
// control is the gauge, under its accessible name.
TEST_F(Extraction, TheScreenReaderLandsOnTheNamedGauge) {
    if (std::string(getenv("GTK_A11Y") ? getenv("GTK_A11Y") : "") == "none")
        GTEST_SKIP() << "needs the accessibility bus";
    auto source = support::corpus("poi-EmbeddedAudio.pptx");
    if (source.empty()) GTEST_SKIP();
    open_and_focus_audio(source);
    win->play_audio();
    ASSERT_TRUE(win->progress);
    auto held = std::make_shared<ExtractionState>();
    win->extraction = held;
    guitest::pump(200);
    AtkObject* gauge = gtk_widget_get_accessible(win->progress->GetHandle());
    ASSERT_TRUE(gauge);
    EXPECT_STREQ(atk_object_get_name(gauge), "Extracting File.");
    AtkStateSet* states = atk_object_ref_state_set(gauge);
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_FOCUSABLE));
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_FOCUSED));
    g_object_unref(states);
    held->pro.store(101, std::memory_order_release);
    EXPECT_TRUE(guitest::pump_until([&] { return win->panel2 == nullptr; }, 3000));
}

// The temp file of an earlier request is there, but this request's write
// fails: nothing plays rather than the earlier file.
TEST_F(Extraction, AFailedWriteDoesNotPlayAnEarlierFile) {
    auto source = support::corpus("poi-EmbeddedAudio.pptx");
    if (source.empty()) GTEST_SKIP();
    open_and_focus_audio(source);
    play();
    ASSERT_TRUE(win->handle);
    audio::Stream* earlier = win->handle.get();
    ASSERT_GT(fs::file_size(temp / "media1.mp3"), 8192u);

    // Files of this process may not grow past 4 KiB for this request.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    auto r = play();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    expect_screen(r);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kNotPlayable);
    EXPECT_EQ(win->handle.get(), earlier);
}

// The gauge shows what the request's state says until the worker ends; the
// state is the request's own, so a worker of an earlier one cannot touch it.
TEST_F(Extraction, TheGaugeShowsProgressButNeverTheEnd) {
    auto source = support::corpus("poi-EmbeddedAudio.pptx");
    if (source.empty()) GTEST_SKIP();
    open_and_focus_audio(source);
    win->play_audio();
    ASSERT_TRUE(win->progress);
    auto mine = win->extraction;
    auto held = std::make_shared<ExtractionState>();
    held->pro.store(20);
    win->extraction = held;  // what the timer looks at from now on
    guitest::pump(700);
    ASSERT_TRUE(win->progress) << "closed although the state is at 20";
    EXPECT_EQ(win->progress->GetValue(), 20);
    held->pro.store(50);
    guitest::pump(600);
    ASSERT_TRUE(win->progress);
    EXPECT_EQ(win->progress->GetValue(), 50);
    held->pro.store(101, std::memory_order_release);
    EXPECT_TRUE(guitest::pump_until([&] { return win->panel2 == nullptr; }, 2000));
    EXPECT_EQ(mine->pro.load(), 101);  // the real worker finished on its own state
    ASSERT_EQ(messages.shown.size(), 1u);  // `held` names no file
    EXPECT_EQ(messages.shown[0].text, kNotPlayable);
}

}  // namespace
