/*
 * Keeps a log on disk and sends the part of it written by the present run to a configured server.
 * Log calls share one logger, built on first use, which falls back to stderr when the file cannot
 * be opened. The describe functions turn an exception or a message into text with a stack trace,
 * ready for record_failure. ErrorLog notes the log's size when constructed and post() sends what
 * lies beyond it, so it has to be constructed before the records it is to report. Settings come
 * from the environment first, then from an ini file beside the log.
 */
#include "errorreport/errorreport.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <pwd.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include "errorreport/http.h"

namespace fs = std::filesystem;

namespace errorreport {
namespace {

constexpr const char* kFolderName = "vandrel-presentation";
// A log that has grown past this is started afresh; reports stay small.
constexpr std::uintmax_t kMaxLogBytes = 4 * 1024 * 1024;

// An empty HOME counts as unset; then the user's entry in the password database is asked, and the
// temp folder is the last resort.
fs::path home_folder() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return fs::temp_directory_path();
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::shared_ptr<spdlog::logger> make_logger() {
    // Not registered with spdlog: the launcher and the application module
    // each hold a copy of this library, and each opens the file for appending.
    try {
        std::string path = log_file_path();
        std::error_code ec;
        // Done before the sink opens the file. On a first run there is no file and file_size
        // returns the largest uintmax_t, so without the test of ec a missing log would pass for an
        // oversized one.
        if (fs::file_size(path, ec) > kMaxLogBytes && !ec) fs::resize_file(path, 0, ec);
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, false);
        auto l = std::make_shared<spdlog::logger>("vandrel", sink);
        // Several processes may append to one file; the process id (%P) tells their records apart.
        l->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] [%P] %v");
        l->set_level(spdlog::level::info);
        l->flush_on(spdlog::level::trace);  // a report must find every record on disk
        return l;
    } catch (...) {
    }
    try {
        auto l = std::make_shared<spdlog::logger>("vandrel",
                                                  std::make_shared<spdlog::sinks::stderr_sink_mt>());
        l->set_pattern("[%l] %v");
        return l;
    } catch (...) {
        return nullptr;
    }
}

spdlog::logger* logger() {
    // Built once, on the first call, and safely so when threads race for it. A null result is kept
    // too, and log_at then prints to stderr itself.
    static std::shared_ptr<spdlog::logger> l = make_logger();
    return l.get();
}

void log_at(spdlog::level::level_enum level, const std::string& message) noexcept {
    try {
        // The message goes in as an argument, not as the format, so braces in it are not taken for
        // placeholders.
        if (auto* l = logger()) l->log(level, "{}", message);
        else std::fprintf(stderr, "%s\n", message.c_str());
    } catch (...) {
    }
}

std::string demangle(const char* name) {
    int status = 0;
    // The result is allocated with malloc and is null on failure, when the name is returned as it
    // came; free accepts the null.
    char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = (status == 0 && d) ? d : name;
    std::free(d);
    return out;
}

// "module(mangled+0x1f) [0x...]" with the function name made readable.
std::string readable_frame(const char* symbol) {
    std::string s = symbol;
    auto open = s.find('(');
    // Searched from the bracket on, so that a plus sign in the module's path is not taken for the
    // offset. "app(_Z3foov+0x1f)" becomes "app(foo()+0x1f)", while "app(+0x1f)" has no name and is
    // returned unchanged.
    auto plus = s.find('+', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return s;
    std::string name = s.substr(open + 1, plus - open - 1);
    return s.substr(0, open + 1) + demangle(name.c_str()) + s.substr(plus);
}

std::string format_frames(const char* heading, void** frames, int n, int skip) {
    std::ostringstream out;
    out << heading;
    // One allocation holds the array and its strings, so a single free releases both. It is null
    // when memory runs out, and raw addresses are printed instead.
    char** symbols = backtrace_symbols(frames, n);
    for (int i = skip; i < n; ++i) {
        out << "\n  #" << (i - skip) << ' ';
        if (symbols) out << readable_frame(symbols[i]);
        else out << frames[i];
    }
    std::free(symbols);
    return out.str();
}

std::string stack_trace(int skip) {
    void* frames[64];
    int n = backtrace(frames, 64);
    // The added 1 drops the frame of this function. Callers pass 1 to drop their own as well, so
    // the trace starts with whoever called them.
    return format_frames("Stack trace (most recent call first):", frames, n, skip + 1);
}

std::atomic<ThrowSiteSource> g_throw_sites{nullptr};

}  // namespace

std::string program_folder() {
    fs::path base;
    // Relative values are to be ignored, as for every XDG variable.
    if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x == '/') base = x;
    else base = home_folder() / ".local" / "state";
    fs::path folder = base / kFolderName;
    std::error_code ec;
    // A failure is ignored and the path returned all the same; opening the log in it then fails
    // and the logger turns to stderr.
    fs::create_directories(folder, ec);
    return folder.string();
}

std::string log_file_path() { return (fs::path(program_folder()) / "vandrel-presentation.log").string(); }

std::string settings_file_path() { return (fs::path(program_folder()) / "settings.ini").string(); }

void record_failure(const std::string& detail) { log_at(spdlog::level::err, "Error\n" + detail); }

void log_info(const std::string& message) { log_at(spdlog::level::info, message); }

void log_warning(const std::string& message) { log_at(spdlog::level::warn, message); }

std::string current_exception_message() {
    try {
        // A bare throw with no exception in flight would end the process, so this is tested first.
        if (!std::current_exception()) return "Unknown error.";
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error.";
    }
}

void set_throw_site_source(ThrowSiteSource source) { g_throw_sites = source; }

std::string describe_current_exception() {
    std::string type = "unknown exception";
    const std::type_info* t = nullptr;
    if (std::current_exception()) {
        t = abi::__cxa_current_exception_type();
        if (t) type = demangle(t->name());
    } else {
        type = "no exception";
    }
    std::string head = type + ": " + current_exception_message() + "\n";
    if (ThrowSiteSource source = g_throw_sites.load(); source && t) {
        void* frames[64];
        // Passed as the room in frames, and read back as the number of frames filled in. If the
        // source returns false or no frames, the stack of the catch site is used.
        int n = 64;
        if (source(*t, frames, &n) && n > 0)
            return head + format_frames("Stack trace where it was thrown (most recent call first):", frames, n, 0);
    }
    return head + stack_trace(1);
}

std::string describe_failure(const std::string& message) { return message + "\n" + stack_trace(1); }

std::string read_setting(const char* env_name, const std::string& key) {
    if (env_name) {
        // An empty variable falls through to the file, but one holding only blanks is returned as
        // "" without looking there.
        if (const char* v = std::getenv(env_name); v && *v) return trim(v);
    }
    try {
        std::ifstream in(settings_file_path());
        std::string line;
        while (std::getline(in, line)) {
            line = trim(line);
            // Section headings are skipped like comments, so a key counts in whichever section it
            // stands, and the first match wins.
            if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') continue;
            // Split at the first equals sign, so a value may hold others: "a=b=c" gives the key
            // "a" the value "b=c".
            auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            if (trim(line.substr(0, eq)) == key) return trim(line.substr(eq + 1));
        }
    } catch (...) {
    }
    return "";
}

std::string configured_endpoint() { return read_setting("VANDREL_ERROR_REPORT_URL", "error_report_url"); }

ErrorLog::ErrorLog(std::string endpoint, std::string product, std::string version)
    : endpoint_(std::move(endpoint)), product_(std::move(product)), version_(std::move(version)) {
    logger();  // opens (and if need be restarts) the log before its size is taken
    std::error_code ec;
    auto size = fs::file_size(log_file_path(), ec);
    // When the size cannot be read the start is 0, and post() sends the whole file.
    log_start_ = ec ? 0 : size;
}

bool ErrorLog::post() {
    try {
        if (endpoint_.empty()) {
            log_info("Error report not sent: no error-report endpoint is configured.");
            return false;
        }
        if (!endpoint_allowed(endpoint_)) {
            log_warning(
                "Error report not sent: the endpoint is refused (only https, or http to this "
                "computer, is allowed).");
            return false;
        }
        std::string records;
        {
            // Read in binary so that positions agree with the byte count in log_start_: with a
            // start of 1000 and 1500 bytes now, the last 500 are sent. If the file has become
            // shorter than the start, another process has restarted it, and all of it is sent.
            std::ifstream in(log_file_path(), std::ios::binary);
            std::ostringstream all;
            all << in.rdbuf();
            records = all.str();
        }
        // Only what this run logged; the file may hold earlier runs too.
        if (log_start_ <= records.size()) records.erase(0, static_cast<std::size_t>(log_start_));

        HttpRequest req;
        req.url = endpoint_;
        req.post = true;
        req.content_type = "text/plain; charset=utf-8";
        req.body = "Product: " + product_ + "\nVersion: " + version_ + "\n\n" + records;
        req.connect_timeout_ms = 5000;
        // The call blocks its caller, for up to about 15 seconds in all.
        req.total_timeout_ms = 15000;
        HttpResponse res = http_request(req);
        if (!res.transferred) {
            log_warning("Error report not sent: " + res.error);
            return false;
        }
        // Redirects are not followed, so a 302 ends up here as a refusal too.
        if (res.status < 200 || res.status >= 300) {
            log_warning("Error report not accepted: the server answered " + std::to_string(res.status) + ".");
            return false;
        }
        // Logged after the body was put together, so this line is not in the report just sent.
        // log_start_ does not move, so another post() would send the same records again with this
        // one added.
        log_info("Error report sent.");
        return true;
    } catch (...) {
        log_warning("Error report not sent: unexpected failure.");
        return false;
    }
}

}  // namespace errorreport
