/*
 * Logs the failure before asking, so the record exists whatever the user answers and is already in
 * the log when post() runs.
 */
#include "errorreport/report_question.h"

#include <wx/msgdlg.h>

namespace errorreport {

const char* const kQuestionCaption = "Oops.";
const char* const kQuestionText =
    "I've managed to catch an error during program execution. I can email this to the developer "
    "for you if you'd like, but please be aware, for data protection reasons, we may see the path "
    "on which you ran the program. Are you sure you want to email the error to the developer?";

bool ask_error_report(ErrorLog* log, const std::string& detail) {
    record_failure(detail);
    int answer = wxMessageBox(wxString::FromUTF8(kQuestionText), wxString::FromUTF8(kQuestionCaption),
                              wxYES_NO | wxICON_NONE, nullptr);
    if (answer != wxYES) return false;
    // The result of post() is dropped: true means the user agreed, not that a report arrived.
    if (log) log->post();
    return true;
}

}  // namespace errorreport
