// Placeholder until the error reporter lands.
#include "errorreport/errorreport.h"

namespace errorreport {
std::string program_folder() { return "."; }
std::string log_file_path() { return "vandrel-presentation.log"; }
void record_failure(const std::string&) {}
std::string configured_endpoint() { return ""; }
ErrorLog::ErrorLog(std::string e, std::string p, std::string v)
    : endpoint_(std::move(e)), product_(std::move(p)), version_(std::move(v)) {}
bool ErrorLog::post() { return false; }
}  // namespace errorreport
