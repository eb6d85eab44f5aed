// A tiny HTTP/1.1 server on 127.0.0.1 for tests of the network peers: it
// answers every request with one configured reply and keeps what it received.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testhttp {

// One request as it came in. The headers keep their original case and line breaks, without the
// request line and the closing blank line.
struct Received {
    std::string method, target, headers, body;
};

// A single background thread accepts and answers connections one after another, while the test
// thread reads the results. Only got_ changes on one side and is read on the other, under m_; the
// reply and the port are fixed before the thread starts.
class LocalHttpServer {
public:
    // status 0: take the connection and never answer.
    explicit LocalHttpServer(int status = 200, std::string reply = "",
                             std::string content_type = "text/plain")
        : status_(status), reply_(std::move(reply)), content_type_(std::move(content_type)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        if (fd_ < 0) throw std::runtime_error("socket");
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port; getsockname() below reads back which one it
        // was.
        a.sin_port = 0;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 16) != 0)
            throw std::runtime_error("bind");
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started last, since serve() uses the socket and the reply. The socket already listens,
        // so a client that connects before the first accept() just waits in the queue.
        thread_ = std::thread([this] { serve(); });
    }
    ~LocalHttpServer() {
        // The order matters: the thread polls fd_ until it sees the flag, so the socket may be
        // closed only after the join.
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Returns a copy, so the caller can look through it without the lock while the server goes on.
    std::vector<Received> requests() const {
        std::lock_guard lock(m_);
        return got_;
    }
    std::size_t count() const {
        std::lock_guard lock(m_);
        return got_.size();
    }

    // A port on which nothing listens (bound, then closed again).
    static int closed_port() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        close(fd);
        return ntohs(a.sin_port);
    }

private:
    void serve() {
        std::vector<int> silent;  // connections kept open without an answer
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 50 ms limit brings the loop back to stop_ regularly, so an idle server ends
            // promptly.
            if (poll(&p, 1, 50) <= 0) continue;
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            if (status_ == 0) {
                silent.push_back(c);
                continue;
            }
            handle(c);
            close(c);
        }
        for (int c : silent) close(c);
    }

    // Appends one piece of at most 4096 bytes. False means two seconds of silence, a closed
    // connection or an error.
    bool read_some(int c, std::string& buf) {
        pollfd p{c, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) return false;
        char tmp[4096];
        ssize_t n = recv(c, tmp, sizeof tmp, 0);
        if (n <= 0) return false;
        buf.append(tmp, static_cast<std::size_t>(n));
        return true;
    }

    void handle(int c) {
        std::string buf;
        std::size_t end;
        // The headers may arrive in several pieces. A connection that ends before the blank line
        // is neither recorded nor answered.
        while ((end = buf.find("\r\n\r\n")) == std::string::npos)
            if (!read_some(c, buf)) return;
        Received r;
        std::string head = buf.substr(0, end);
        std::size_t line_end = head.find("\r\n");
        std::string first = head.substr(0, line_end);
        // For "POST /report HTTP/1.1" the spaces are at 4 and 12, so the target is the 7
        // characters from index 5, "/report".
        auto sp1 = first.find(' '), sp2 = first.rfind(' ');
        r.method = first.substr(0, sp1);
        r.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
        r.headers = line_end == std::string::npos ? "" : head.substr(line_end + 2);
        std::size_t length = 0;
        // Header names may come in any case, so the search uses a lowered copy. "content-length:"
        // has 15 characters, and stoul skips the space after it.
        std::string lower = r.headers;
        for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (auto k = lower.find("content-length:"); k != std::string::npos)
            length = std::stoul(lower.substr(k + 15));
        r.body = buf.substr(end + 4);
        // Part of the body may have come along with the headers, so only the rest is read. If the
        // client stops early, the shorter body is still recorded.
        while (r.body.size() < length) {
            std::string more;
            if (!read_some(c, more)) break;
            r.body += more;
        }
        {
            std::lock_guard lock(m_);
            // Recorded before the reply goes out, so a client that has its answer can rely on the
            // request being counted.
            got_.push_back(r);
        }
        std::string reason = status_ == 200 ? "OK" : "Status";
        std::string out = "HTTP/1.1 " + std::to_string(status_) + " " + reason + "\r\n";
        if (!content_type_.empty()) out += "Content-Type: " + content_type_ + "\r\n";
        out += "Content-Length: " + std::to_string(reply_.size()) + "\r\nConnection: close\r\n\r\n" + reply_;
        // Without MSG_NOSIGNAL a client that has already hung up could end the whole test process
        // through SIGPIPE.
        send(c, out.data(), out.size(), MSG_NOSIGNAL);
    }

    int status_;
    std::string reply_, content_type_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex m_;
    std::vector<Received> got_;
    std::thread thread_;
};

}  // namespace testhttp
