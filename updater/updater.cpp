/*
 * Asks an endpoint once for a version number and hands it back only when it is higher than the
 * running one. The setting and the program's own version are checked before a request goes out;
 * the reply then has to pass status, content type and format before the two versions are compared.
 * Versions are held as lists of digit strings, and the comparison relies on the parser having
 * removed leading zeros. Every outcome but a newer version gives nothing, and each one except an
 * empty setting leaves a line in the log.
 */
#include "updater/updater.h"

#include <curl/curl.h>

#include <memory>
#include <vector>

#include "errorreport/errorreport.h"
#include "errorreport/http.h"

namespace updater {
namespace {

// Dotted whole numbers ("1", "2.10.3"), each part without leading zeros, or
// nothing when the text is not such a version.
std::optional<std::vector<std::string>> parse_version(const std::string& text) {
    if (text.empty() || text.size() > 64) return std::nullopt;
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '.') {
            // A dot may only close a part that has digits, which rejects "2..0" and ".5".
            if (parts.back().empty()) return std::nullopt;
            parts.emplace_back();
        } else if (c >= '0' && c <= '9') {
            parts.back() += c;
        } else {
            return std::nullopt;
        }
    }
    // Catches a dot at the end: "2.0." leaves a last part that is still empty.
    if (parts.back().empty()) return std::nullopt;
    for (auto& p : parts) {
        auto nz = p.find_first_not_of('0');
        // "01" becomes "1", while a part of zeros only keeps a single "0" instead of turning
        // empty.
        p = nz == std::string::npos ? "0" : p.substr(nz);
    }
    return parts;
}

// -1, 0 or 1; missing parts count as 0, so 1.2 equals 1.2.0. Compared as
// digit strings, so no part is too long for a number type.
int compare(std::vector<std::string> a, std::vector<std::string> b) {
    while (a.size() < b.size()) a.push_back("0");
    while (b.size() < a.size()) b.push_back("0");
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Without leading zeros the longer digit string is the larger number: for 1.10 against 1.9
        // the second parts have lengths 2 and 1, giving 1. At equal length, text order is number
        // order.
        if (a[i].size() != b[i].size()) return a[i].size() < b[i].size() ? -1 : 1;
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    // Blank text must leave here, since the length worked out below needs a character that is not
    // white space.
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The endpoint learns which product, version and kind of install asks.
std::string with_query(const std::string& url, const std::string& product, const std::string& version,
                       int portable) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
    // If the URL cannot be taken apart, the check goes on with the plain endpoint and without the
    // parameters.
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return url;
    // Each pair is appended separately, so libcurl puts the "&" between them and encodes the value
    // but keeps the "=" after the name.
    for (std::string q : {"product=" + product, "version=" + version, "portable=" + std::to_string(portable)})
        curl_url_set(u.get(), CURLUPART_QUERY, q.c_str(), CURLU_APPENDQUERY | CURLU_URLENCODE);
    char* out = nullptr;
    if (curl_url_get(u.get(), CURLUPART_URL, &out, 0) != CURLUE_OK) return url;
    std::string s = out;
    // The text belongs to libcurl, so it is copied into the string first and then released with
    // curl_free.
    curl_free(out);
    return s;
}

}  // namespace

std::optional<std::string> run(const std::string& product, const std::string& version, int portable) {
    try {
        std::string url = errorreport::read_setting("VANDREL_UPDATE_URL", "update_url");
        if (url.empty()) return std::nullopt;
        if (!errorreport::endpoint_allowed(url)) {
            errorreport::log_warning(
                "Update check skipped: the endpoint is refused (only https, or http to this computer, is allowed).");
            return std::nullopt;
        }
        // Parsed before the request, so nothing is sent when the answer could not be compared
        // anyway.
        auto mine = parse_version(version);
        if (!mine) {
            errorreport::log_warning("Update check skipped: this program's version \"" + version + "\" is not dotted numbers.");
            return std::nullopt;
        }
        errorreport::HttpRequest req;
        req.url = with_query(url, product, version, portable);
        req.connect_timeout_ms = 3000;
        req.total_timeout_ms = 3000;
        // Plenty for a version, as parse_version takes at most 64 characters.
        req.max_response = 256;
        auto res = errorreport::http_request(req);
        if (!res.transferred) {
            errorreport::log_warning("Update check failed: " + res.error);
            return std::nullopt;
        }
        if (res.status != 200) {
            errorreport::log_warning("Update check failed: the server answered " + std::to_string(res.status) + ".");
            return std::nullopt;
        }
        // A prefix test, so "text/plain; charset=utf-8" passes; an answer that names no type is
        // accepted as well.
        if (!res.content_type.empty() && res.content_type.rfind("text/plain", 0) != 0) {
            errorreport::log_warning("Update check failed: the answer is not plain text.");
            return std::nullopt;
        }
        std::string latest = trim(res.body);
        auto theirs = parse_version(latest);
        if (!theirs) {
            errorreport::log_warning("Update check failed: the answer is no version number.");
            return std::nullopt;
        }
        if (compare(*theirs, *mine) > 0) {
            errorreport::log_info("Update check: version " + latest + " is available (this is " + version + ").");
            // Returns the published spelling without the white space around it, not the normalised
            // parts.
            return latest;
        }
        errorreport::log_info("Update check: version " + version + " is the latest.");
        return std::nullopt;
    } catch (...) {
        errorreport::log_warning("Update check failed: unexpected failure.");
        return std::nullopt;
    }
}

}  // namespace updater
