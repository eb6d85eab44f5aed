// The one way the program talks to a server: short time-outs, certificate
// checked, no redirects, and only to endpoints endpoint_allowed() accepts.
#pragma once

#include <cstddef>
#include <string>

namespace errorreport {

struct HttpRequest {
    std::string url;
    bool post = false;
    std::string body;          // sent when post
    std::string content_type;  // of the body
    long connect_timeout_ms = 5000;
    long total_timeout_ms = 15000;
    std::size_t max_response = 64 * 1024;  // longer answers are cut off as failures
};

struct HttpResponse {
    bool transferred = false;  // a complete answer came back
    long status = 0;
    std::string content_type;
    std::string body;
    std::string error;  // why nothing usable came back
};

// Never throws. A refused URL gives transferred false with the reason.
HttpResponse http_request(const HttpRequest& request);

}  // namespace errorreport
