// Records failures to the program's log and, on request, sends the log to the
// error-report endpoint named by a setting.
#pragma once

#include <string>

namespace errorreport {

// Folder of the program's own files (log, settings): ~/.local/state/vandrel-presentation.
std::string program_folder();
std::string log_file_path();

// Logs a failure at error level with the message "Error" and its detail
// (message, type and a stack trace where the platform gives one).
void record_failure(const std::string& detail);

// The endpoint comes from VANDREL_ERROR_REPORT_URL or the settings file
// (error_report_url=...); empty means reports are never sent.
std::string configured_endpoint();

class ErrorLog {
public:
    ErrorLog(std::string endpoint, std::string product, std::string version);
    // Sends the recorded log; https only (plain http only to a loopback host),
    // certificate checked, short time-out. Never throws; the outcome is logged.
    // Returns true when the server accepted the report.
    bool post();

    const std::string& endpoint() const { return endpoint_; }

private:
    std::string endpoint_, product_, version_;
};

}  // namespace errorreport
