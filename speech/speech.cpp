// Speech through speech-dispatcher, which every Linux screen reader speaks
// through as well, so our texts share its voice and its queue.
//
// A connection can block for ever (an autospawned server on a machine without
// sound never answers), so each call does its connect, say and close on a
// helper thread and waits for it only a short while. A helper that overruns is
// left to finish on its own; everything it touches is owned by the helper.
#include "speech/speech.h"

#include "util/utf8.h"

#include <libspeechd.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace speech {
namespace {

constexpr auto kTimeout = std::chrono::seconds(2);

struct Call {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool abandoned = false;  // the caller stopped waiting
    std::string error;       // empty: spoken
};

// Helpers given up on that are still waiting for the server. While there are
// any, the server is not answering, and new calls fail at once instead of
// each holding its caller for the whole time-out.
std::atomic<int> g_stuck{0};

void finish(Call& call, std::string error) {
    std::lock_guard lock(call.m);
    call.error = std::move(error);
    call.done = true;
    if (call.abandoned) --g_stuck;
    call.cv.notify_all();
}

void run(const std::shared_ptr<Call>& call, const std::string& text, bool interrupt) {
    // A server that goes away mid-call must not kill the process with SIGPIPE:
    // blocked here, the write fails with EPIPE instead, and a pending signal
    // dies with this thread.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    // A private server named by SPEECHD_ADDRESS is never to be replaced by
    // an autospawned one; without it the user's session server may be started.
    const char* address = std::getenv("SPEECHD_ADDRESS");
    const int autospawn = (address && *address) ? 0 : 1;
    char* why = nullptr;
    SPDConnection* c = spd_open2("vandrel-presentation", "speak", nullptr, SPD_MODE_SINGLE,
                                 nullptr, autospawn, &why);
    if (!c) {
        std::string msg = "Speech server not reachable";
        if (why) {
            msg += ": ";
            msg += why;
            std::free(why);
        }
        finish(*call, msg);
        return;
    }
    std::free(why);
    std::string error;
    // Each call has its own connection, so cancelling only this client's
    // messages would stop nothing: interrupting means all speech in progress.
    if (interrupt && spd_cancel_all(c) != 0) error = "Speech server refused to stop speech";
    // Plain text priority lets a later text message cut off an earlier one
    // even without interrupt; message priority queues them in order.
    // The server refuses an empty message; there is simply nothing to say.
    if (error.empty() && !text.empty() && spd_say(c, SPD_MESSAGE, text.c_str()) < 0)
        error = "Speech server refused the text";
    spd_close(c);
    finish(*call, error);
}

}  // namespace

void say(const std::string& utf8, bool interrupt) {
    if (!utf8::valid(utf8)) throw Error("Text to speak is not valid UTF-8");
    if (g_stuck.load() > 0) throw Error("Speech server is not answering");
    auto call = std::make_shared<Call>();
    try {
        std::thread([call, utf8, interrupt] { run(call, utf8, interrupt); }).detach();
    } catch (const std::system_error& e) {
        throw Error(std::string("Cannot start speech: ") + e.what());
    }
    std::unique_lock lock(call->m);
    if (!call->cv.wait_for(lock, kTimeout, [&] { return call->done; })) {
        call->abandoned = true;
        ++g_stuck;
        throw Error("Speech server did not answer in time");
    }
    if (!call->error.empty()) throw Error(call->error);
}

}  // namespace speech
