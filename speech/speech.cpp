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
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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

// The server's ids of this process's recent connections, oldest first: their
// messages may still be queued or spoken. Interrupting cancels those and
// nothing else, so a screen reader's own speech is never cut off by ours.
// Messages older than the last few are long over.
constexpr std::size_t kRemembered = 16;
std::mutex g_mine_mutex;
std::vector<int> g_mine;

std::vector<int> take_mine() {
    std::lock_guard lock(g_mine_mutex);
    return std::exchange(g_mine, {});
}

void remember(int id) {
    std::lock_guard lock(g_mine_mutex);
    g_mine.push_back(id);
    if (g_mine.size() > kRemembered) g_mine.erase(g_mine.begin());
}

// This connection's id with the server, -1 when it cannot be had. Asked
// directly: libspeechd's own accessor reads a missing reply as a string.
int client_id(SPDConnection* c) {
    char* reply = nullptr;
    if (spd_execute_command_with_reply(c, "HISTORY GET CLIENT_ID", &reply) != 0 ||
        !reply) {
        std::free(reply);
        return -1;
    }
    // "245-<id>\r\n245 OK CLIENT ID SENT\r\n"
    int id = -1;
    if (std::strncmp(reply, "245-", 4) == 0) id = std::atoi(reply + 4);
    std::free(reply);
    return id > 0 ? id : -1;
}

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
    // Each call has its own connection: interrupting cancels the messages of
    // the earlier ones, which outlive their connections in the queue.
    if (interrupt) {
        for (int id : take_mine())
            if (spd_cancel_uid(c, id) != 0) error = "Speech server refused to stop speech";
    }
    // Plain text priority lets a later text message cut off an earlier one,
    // a screen reader's too, even without interrupt; message priority queues
    // them in order, as the screen reader's own messages are.
    // The server refuses an empty message; there is simply nothing to say.
    if (error.empty() && !text.empty()) {
        if (spd_say(c, SPD_MESSAGE, text.c_str()) < 0)
            error = "Speech server refused the text";
        else if (const int id = client_id(c); id > 0)
            remember(id);
    }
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
