// The error-report question: records the current failure, asks whether to
// send the report and, on Yes, sends it.
#pragma once

#include <string>

#include "errorreport/errorreport.h"

namespace errorreport {

// The question's caption and text, exactly as the user sees them.
extern const char* const kQuestionCaption;
extern const char* const kQuestionText;

// Records `detail` at error level ("Error"), shows the Yes/No box without a
// parent and, on Yes, calls post() of `log` (nothing when `log` is null).
// Needs a wx application object. Returns whether the user said Yes.
bool ask_error_report(ErrorLog* log, const std::string& detail);

}  // namespace errorreport
