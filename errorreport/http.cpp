/*
 * Makes single blocking HTTP requests through libcurl, and only to URLs that pass a check of
 * scheme and host. The check and the request take the URL apart with the same libcurl parser, so
 * both see the same host. http_request checks the URL, sets up a fresh handle, runs the transfer
 * with SIGPIPE held back and returns its outcome by value. Failures come back as text in the
 * response's error, and transferred is set only once an answer has arrived in full.
 */
#include "errorreport/http.h"

#include <curl/curl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "errorreport/errorreport.h"

namespace errorreport {
namespace {

void global_init() {
    static std::once_flag once;
    // libcurl's global set-up must not be run by several threads at once in all its versions;
    // call_once sees to that.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
    std::string* out;
    std::size_t limit;
};

size_t write_body(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    std::size_t n = size * count;
    // Checked before anything is appended: with a limit of 10 and 8 bytes held, 4 more are refused
    // whole. libcurl takes the short count as a write error, so too long an answer fails instead
    // of being cut off.
    if (sink->out->size() + n > sink->limit) return 0;  // aborts the transfer
    sink->out->append(data, n);
    return n;
}

// With signals off for time-outs, a peer that hangs up mid-write would raise
// SIGPIPE and end the process; it stays blocked on this thread during the
// transfer and any pending one is taken before the mask goes back.
class SigpipeBlock {
public:
    // The signal mask belongs to the thread, so the object must be destroyed on the thread that
    // made it.
    SigpipeBlock() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        // A SIGPIPE already waiting is not the transfer's doing; it is noted here so that the
        // destructor leaves it for its owner.
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        blocked_ = pthread_sigmask(SIG_BLOCK, &pipe_, &old_) == 0;
    }
    ~SigpipeBlock() {
        if (!blocked_) return;
        if (!was_pending_) {
            timespec zero{0, 0};
            // The zero time-out makes this a poll that takes what is pending and stops at once
            // when nothing is left. It has to come before the mask is restored, or the signal
            // would be delivered then.
            while (sigtimedwait(&pipe_, nullptr, &zero) > 0) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }

private:
    sigset_t pipe_, old_;
    bool was_pending_ = false, blocked_ = false;
};

// libcurl's URL parser gives an IPv6 host in its brackets, hence "[::1]". The comparison is exact,
// so other 127.x addresses do not count as loopback.
bool loopback_host(const std::string& host) {
    return host == "127.0.0.1" || host == "[::1]" || host == "localhost";
}

struct UrlParts {
    std::string scheme, host;
};

bool split_url(const std::string& url, UrlParts& parts) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
    // With no flags set, libcurl does not guess a scheme, so a URL without one is refused.
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    // Both start as null because a failure on the scheme skips the host; curl_free accepts null.
    char* scheme = nullptr;
    char* host = nullptr;
    bool ok = curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
              curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK;
    if (ok) {
        parts.scheme = scheme;
        parts.host = host;
        // Lower case lets "HTTPS" or "LocalHost" match the plain comparisons of the callers.
        std::transform(parts.scheme.begin(), parts.scheme.end(), parts.scheme.begin(), ::tolower);
        std::transform(parts.host.begin(), parts.host.end(), parts.host.begin(), ::tolower);
    }
    curl_free(scheme);
    curl_free(host);
    return ok;
}

}  // namespace

bool endpoint_allowed(const std::string& url) {
    try {
        UrlParts p;
        if (!split_url(url, p)) return false;
        if (p.scheme == "https") return true;
        return p.scheme == "http" && loopback_host(p.host);
    } catch (...) {
        return false;
    }
}

HttpResponse http_request(const HttpRequest& request) {
    HttpResponse r;
    try {
        UrlParts parts;
        if (!endpoint_allowed(request.url) || !split_url(request.url, parts)) {
            r.error = "refused: only https, or http to this computer, is allowed";
            return r;
        }
        global_init();
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
        if (!curl) {
            r.error = "cannot start a transfer";
            return r;
        }
        CURL* c = curl.get();
        // Starts empty so that, after a failure, it shows whether libcurl wrote a detailed message
        // or the general text for the code must do.
        char errbuf[CURL_ERROR_SIZE] = "";
        Sink sink{&r.body, request.max_response};
        curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
        // Redirects could lead off to plain http elsewhere; none are followed.
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https,http");
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 asks that the certificate name the host being contacted, besides being
        // validly signed.
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.connect_timeout_ms);
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, request.total_timeout_ms);
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(c, CURLOPT_USERAGENT, "vandrel-presentation");
        // A proxy from the environment must not carry loopback traffic away.
        if (loopback_host(parts.host)) curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
        std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
        if (request.post) {
            curl_easy_setopt(c, CURLOPT_POST, 1L);
            // libcurl keeps only the pointer, so request.body must stay unchanged until the
            // transfer ends. The size is given separately, so zero bytes in the body do not cut it
            // short.
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            std::string ct = "Content-Type: " + request.content_type;
            curl_slist* h = curl_slist_append(nullptr, ct.c_str());
            h = curl_slist_append(h, "Expect:");  // no 100-continue round trip
            // The handle refers to this list without copying it, so the owner is declared outside
            // the block and lives past the transfer.
            headers.reset(h);
            curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
        }
        CURLcode rc;
        {
            SigpipeBlock guard;
            rc = curl_easy_perform(c);
        }
        if (rc != CURLE_OK) {
            r.error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
            // Drops whatever part of the answer had arrived, so a failed transfer does not pass
            // for a short reply.
            r.body.clear();
            return r;
        }
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
        char* ct = nullptr;
        // The string belongs to the handle and goes with it, so it is copied into the response
        // here.
        if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &ct) == CURLE_OK && ct) r.content_type = ct;
        // Says only that an answer came: a 404 is transferred too, and judging the status is left
        // to the caller.
        r.transferred = true;
    } catch (const std::exception& e) {
        // Starts from a blank response, so nothing half filled in goes out with the error.
        r = HttpResponse{};
        r.error = e.what();
    } catch (...) {
        r = HttpResponse{};
        r.error = "unknown failure";
    }
    return r;
}

}  // namespace errorreport
