// Records failures to the program's log and, on request, sends the log to the
// error-report endpoint named by a setting.
#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>

namespace errorreport {

// Folder of the program's own files (log, settings), created on demand:
// $XDG_STATE_HOME/vandrel-presentation, else ~/.local/state/vandrel-presentation.
// Not the temp folder, which is emptied at exit.
std::string program_folder();
std::string log_file_path();

// Logs a failure at error level with the message "Error" and its detail
// (message, type and a stack trace where the platform gives one). Never throws.
void record_failure(const std::string& detail);

// Outcomes worth keeping in the log (update checks, sent reports). Never throw.
void log_info(const std::string& message);
void log_warning(const std::string& message);

// For use inside a catch block: the current exception's type, its message and
// the stack where it was caught, as one text for record_failure.
std::string describe_current_exception();
// Where the current exception was thrown, when something records throws (the
// launcher does); without it the stack is the catch site's.
using ThrowSiteSource = bool (*)(const std::type_info& type, void** frames, int* count);
void set_throw_site_source(ThrowSiteSource source);
// The same for a failure that is no exception (a library that did not load).
std::string describe_failure(const std::string& message);
// The current exception's message alone ("Unknown error." when it has none).
std::string current_exception_message();

// A setting: the environment variable `env_name` when set and not empty, else
// `key=value` from the settings file (program_folder()/settings.ini), else "".
std::string read_setting(const char* env_name, const std::string& key);
std::string settings_file_path();

// The endpoint comes from VANDREL_ERROR_REPORT_URL or the settings file
// (error_report_url=...); empty means reports are never sent.
std::string configured_endpoint();

// https, or plain http to a loopback host (127.0.0.1, ::1, localhost) for
// local testing. Anything else is never contacted.
bool endpoint_allowed(const std::string& url);

class ErrorLog {
public:
    ErrorLog(std::string endpoint, std::string product, std::string version);
    // Sends what this run has logged, with the product and version; https
    // only (plain http only to a loopback host), certificate checked, short
    // time-out. Never throws; the outcome is logged. Returns true when the
    // server accepted the report.
    bool post();

    const std::string& endpoint() const { return endpoint_; }

private:
    std::string endpoint_, product_, version_;
    std::uintmax_t log_start_ = 0;  // size of the log file when this run began
};

}  // namespace errorreport
