// speech::say against a real speech-dispatcher (private, capturing what it
// would speak) and against servers that are missing or never answer.
#include "speech/speech.h"

#include <gtest/gtest.h>
#include <libspeechd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testing/speechd/capture.h"

namespace {

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

class SpeechCapture : public ::testing::Test {
protected:
    void SetUp() override {
        if (speechcapture::path().empty()) GTEST_SKIP() << "needs testing/speechd/private-speechd.sh";
        speechcapture::clear();
    }
};

TEST_F(SpeechCapture, TextsArriveWordForWord) {
    // Sentence ends, shell and markup characters, and text beyond ASCII must
    // all reach the synthesiser unchanged and in one piece.
    const Lines texts = {
        "Presentation Saved.",
        "Hello. World! Is it? Yes; no: maybe.",
        "It's \"quoted\" and 'single' too",
        "$HOME `id` $(id) ; & | > < * ?",
        "<b>not markup</b> &amp; &",
        "-n starts with a dash",
        "Ünïcödé café, Ελληνικά, русский",
        "日本語のスライド 3 of 4",
        "Emoji \xF0\x9F\x98\x80 end",
    };
    for (const auto& t : texts) {
        ASSERT_NO_THROW(speech::say(t, false)) << t;
        ASSERT_TRUE(speechcapture::wait_for_line(t)) << "not spoken: " << t;
    }
    EXPECT_EQ(speechcapture::lines(), texts);
}

TEST_F(SpeechCapture, EmptyTextSaysNothingAndIsNoFailure) {
    // An empty table cell, for one.
    EXPECT_NO_THROW(speech::say("", false));
    EXPECT_NO_THROW(speech::say(""));
    speech::say("marker", false);
    ASSERT_TRUE(speechcapture::wait_for_line("marker"));
    EXPECT_EQ(speechcapture::lines(), Lines{"marker"});
}

TEST_F(SpeechCapture, DefaultInterruptsAndStillSpeaks) {
    speech::say("Slide 1 of 3.");
    ASSERT_TRUE(speechcapture::wait_for_line("Slide 1 of 3."));
    EXPECT_EQ(speechcapture::lines(), Lines{"Slide 1 of 3."});
}

TEST_F(SpeechCapture, CallsFromManyThreadsAllArrive) {
    // The GUI thread and positioning workers speak at the same time.
    std::set<std::string> expected;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 5; ++i) expected.insert("thread " + std::to_string(t) + " text " + std::to_string(i));
        threads.emplace_back([t] {
            for (int i = 0; i < 5; ++i)
                speech::say("thread " + std::to_string(t) + " text " + std::to_string(i), false);
        });
    }
    for (auto& th : threads) th.join();
    ASSERT_TRUE(speechcapture::wait_for([&](const Lines& l) { return l.size() >= expected.size(); }));
    auto got = speechcapture::lines();
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), expected);
    EXPECT_EQ(got.size(), expected.size());
}

TEST_F(SpeechCapture, InvalidUtf8ThrowsAndSpeaksNothing) {
    const std::vector<std::string> bad = {
        "\xC3",              // truncated sequence
        "abc\x80",           // lone continuation byte
        "\xC0\xAF",          // overlong slash
        "\xE0\x80\xAF",      // overlong, three bytes
        "\xED\xA0\x80",      // UTF-16 surrogate
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
        "\xFF",
        "caf\xE9",           // Latin-1, not UTF-8
    };
    for (const auto& b : bad) EXPECT_THROW(speech::say(b), speech::Error);
    speech::say("marker", false);
    ASSERT_TRUE(speechcapture::wait_for_line("marker"));
    EXPECT_EQ(speechcapture::lines(), Lines{"marker"});
}

// The private server here makes every message last three seconds.
class SpeechInterrupt : public SpeechCapture {};

// One round: "first" is being spoken, "second" waits behind it, "third"
// interrupts. Returns what was spoken.
Lines interrupt_round() {
    speechcapture::clear();
    speech::say("first", false);
    if (!speechcapture::wait_for_line("first", 8000)) return speechcapture::lines();
    speech::say("second", false);  // waits behind "first"
    try {
        speech::say("third", true);  // cuts off "first" and drops "second"
    } catch (const speech::Error&) {
        return {"(third timed out)"};
    }
    // Messages come out in order, so had "second" survived it would have
    // been spoken before "third".
    speechcapture::wait_for_line("third", 8000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return speechcapture::lines();
}

TEST_F(SpeechInterrupt, InterruptCutsOffCurrentAndQueuedSpeech) {
    // The server now and then takes a stop that comes while its module is
    // busy only once the message is over; such a round is tried again.
    // Without a working interrupt no round ever gives just first and third.
    std::vector<Lines> rounds;
    // A busy machine can delay the server past a call's time-out too.
    for (int i = 0; i < 6; ++i) {
        rounds.push_back(interrupt_round());
        if (rounds.back() == Lines{"first", "third"}) break;
        std::this_thread::sleep_for(std::chrono::seconds(4));  // let the server fall quiet
    }
    EXPECT_EQ(rounds.back(), (Lines{"first", "third"})) << rounds.size() << " rounds";
}

TEST_F(SpeechInterrupt, InterruptLeavesOtherClientsSpeechAlone) {
    // A screen reader speaks through the same server: our interruption must
    // not cut it off. Its text is spoken whole, so ours starts only after
    // it; a cancel of everything would have started ours at once.
    std::this_thread::sleep_for(std::chrono::seconds(4));  // the server falls quiet
    speechcapture::clear();
    char* why = nullptr;
    SPDConnection* reader =
        spd_open2("screen-reader", "test", nullptr, SPD_MODE_SINGLE, nullptr, 0, &why);
    std::free(why);
    ASSERT_NE(reader, nullptr);
    ASSERT_GE(spd_say(reader, SPD_MESSAGE, "theirs"), 0);
    ASSERT_TRUE(speechcapture::wait_for_line("theirs", 8000));
    const auto theirs_started = Clock::now();
    speech::say("ours", true);
    ASSERT_TRUE(speechcapture::wait_for_line("ours", 8000));
    EXPECT_GE(Clock::now() - theirs_started, std::chrono::milliseconds(2500));
    EXPECT_EQ(speechcapture::lines(), (Lines{"theirs", "ours"}));
    spd_close(reader);
}

TEST_F(SpeechInterrupt, WithoutInterruptMessagesQueue) {
    speech::say("one", false);
    ASSERT_TRUE(speechcapture::wait_for_line("one", 8000));  // "third" may still be on
    speech::say("two", false);
    ASSERT_TRUE(speechcapture::wait_for_line("two", 8000));
    EXPECT_EQ(speechcapture::lines(), (Lines{"one", "two"}));
}

class SpeechNoServer : public ::testing::Test {
protected:
    // Generous against a loaded machine, far below "for ever".
    static constexpr auto kLimit = std::chrono::milliseconds(3500);
};

TEST_F(SpeechNoServer, MissingSocketThrowsQuickly) {
    setenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/vandrel/speechd.sock", 1);
    for (bool interrupt : {true, false}) {
        auto start = Clock::now();
        EXPECT_THROW(speech::say("nobody listens", interrupt), speech::Error);
        EXPECT_LT(Clock::now() - start, kLimit);
    }
}

TEST_F(SpeechNoServer, SilentServerTimesOut) {
    // A socket that takes connections but never answers: the client library
    // would wait on it for ever.
    auto dir = std::filesystem::temp_directory_path() / ("vpspk" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto sock_path = (dir / "s").string();
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock_path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(fd, 16), 0);
    setenv("SPEECHD_ADDRESS", ("unix_socket:" + sock_path).c_str(), 1);

    auto start = Clock::now();
    EXPECT_THROW(speech::say("hello?"), speech::Error);
    auto took = Clock::now() - start;
    EXPECT_LT(took, kLimit);
    EXPECT_GE(took, std::chrono::milliseconds(1500));  // it did wait for an answer

    // While that call is still stuck, later ones fail at once rather than
    // holding their caller (the GUI thread) for the whole time-out again.
    for (bool interrupt : {true, false}) {
        start = Clock::now();
        EXPECT_THROW(speech::say("still there?", interrupt), speech::Error);
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    }

    // Closing the socket lets the stuck helper fail and finish; then calls
    // try the server again.
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    start = Clock::now();
    try {
        speech::say("again");
        ADD_FAILURE() << "no server, yet no failure";
    } catch (const speech::Error& e) {
        EXPECT_STRNE(e.what(), "Speech server is not answering");
    }
    EXPECT_LT(Clock::now() - start, kLimit);
    std::filesystem::remove_all(dir);
}

}  // namespace
