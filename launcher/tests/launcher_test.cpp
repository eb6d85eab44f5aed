// The launcher in-process against stand-in modules, with the error-report
// question answered through the modal-dialog hook, and once as the real
// executable.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/msgdlg.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

// Failures of the hook become test failures, and an unexpected dialog is
// closed instead of waiting for a person.
class GtestModalHook;
// Must come before wx/testing.h, which otherwise chooses its own hook class for wxTEST_DIALOG.
#define wxTEST_DIALOG_HOOK_CLASS GtestModalHook
#include <wx/testing.h>

#include "errorreport/errorreport.h"
#include "errorreport/report_question.h"
#include "errorreport/tests/local_http_server.h"
#include "launcher/launch.h"

class GtestModalHook : public wxTestingModalHook {
public:
    using wxTestingModalHook::wxTestingModalHook;

protected:
    // wxID_NONE from a hook lets the dialog open as usual, which would block the run. By then the
    // base class has reported the unexpected dialog, so turning the result into wxID_CANCEL just
    // makes ShowModal() return at once.
    int Enter(wxDialog* dlg) override {
        int r = wxTestingModalHook::Enter(dlg);
        return r == wxID_NONE ? wxID_CANCEL : r;
    }
    void ReportFailure(const wxString& msg) override { ADD_FAILURE() << msg.utf8_string(); }
};

namespace fs = std::filesystem;

namespace {

// atexit() takes a plain function, so the lambda captures nothing and finds the folder again
// through XDG_STATE_HOME. That variable must therefore keep this value until the process ends.
fs::path make_state_folder() {
    char tmpl[] = "/tmp/vplchXXXXXX";
    fs::path p = mkdtemp(tmpl);
    setenv("XDG_STATE_HOME", p.c_str(), 1);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(std::getenv("XDG_STATE_HOME"), ec);
    });
    return p;
}
// Before main: nothing may log into the user's own folder.
const fs::path g_state = make_state_folder();

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Standard output of the process goes to a file while a launch runs.
class StdoutToFile {
public:
    // Redirects descriptor 1 itself, so output through both std::cout and stdio is caught. Each
    // object gets its own numbered file, and text still buffered is flushed to the old destination
    // first.
    StdoutToFile() : path_(g_state / ("stdout" + std::to_string(++count_))) {
        std::fflush(stdout);
        saved_ = dup(1);
        std::FILE* f = std::fopen(path_.c_str(), "w");
        dup2(fileno(f), 1);
        // Closes only the extra descriptor; descriptor 1 is a duplicate and keeps the file open.
        std::fclose(f);
    }
    ~StdoutToFile() { restore(); }
    // Sees only what has reached the file, so a caller in the middle of a launch must flush first.
    std::string text() const { return read_file(path_); }
    // Can be called twice: the first call sets saved_ to -1, after which the destructor changes
    // nothing more. The flush has to come before dup2, or buffered text would end up on the real
    // output.
    std::string restore() {
        if (saved_ >= 0) {
            std::fflush(stdout);
            dup2(saved_, 1);
            close(saved_);
            saved_ = -1;
        }
        return text();
    }

private:
    static inline int count_ = 0;
    fs::path path_;
    int saved_ = -1;
};

// What the question box looked like, and what had been written by then.
struct Seen {
    int shown = 0;
    wxString caption, message;
    long style = 0;
    // Starts as true, the value expect_question() rejects, so the check passes only after the hook
    // has really looked at a box.
    bool has_parent = true;
    std::string stdout_before;
};

// Answers the message box in place of a person and notes how it looked. The results go out through
// pointers because OnInvoked() is const, so the Seen and the output file must outlive the launch.
class AnswerQuestion : public wxExpectModalBase<wxMessageDialog, AnswerQuestion> {
public:
    AnswerQuestion(int answer, Seen* seen, const StdoutToFile* out) : answer_(answer), seen_(seen), out_(out) {}

protected:
    // Called when the box would be shown; the returned id becomes the dialog's result, and
    // wxMessageBox turns wxID_YES into the wxYES that ask_error_report() tests for.
    int OnInvoked(wxMessageDialog* dlg) const override {
        ++seen_->shown;
        seen_->caption = dlg->GetCaption();
        seen_->message = dlg->GetMessage();
        seen_->style = dlg->GetMessageDialogStyle();
        seen_->has_parent = dlg->GetParent() != nullptr;
        std::fflush(stdout);
        // Read while the question is still open, which lets a test prove that the message was
        // written before the box and not after it.
        if (out_) seen_->stdout_before = out_->text();
        return answer_;
    }

private:
    int answer_;
    Seen* seen_;
    const StdoutToFile* out_;
};

// Spelled out again instead of using kQuestionText, so that a change to the wording makes these
// tests fail.
const std::string kQuestion =
    "I've managed to catch an error during program execution. I can email this to the developer for you "
    "if you'd like, but please be aware, for data protection reasons, we may see the path on which you ran "
    "the program. Are you sure you want to email the error to the developer?";

void expect_question(const Seen& seen) {
    EXPECT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.caption.utf8_string(), "Oops.");
    EXPECT_EQ(seen.message.utf8_string(), kQuestion);
    // Masking with all the button flags checks for exactly Yes and No: an added OK or Cancel would
    // fail as well.
    EXPECT_EQ(seen.style & (wxYES_NO | wxCANCEL | wxOK), wxYES_NO);
    EXPECT_EQ(seen.style & (wxICON_EXCLAMATION | wxICON_HAND | wxICON_QUESTION | wxICON_INFORMATION |
                            wxICON_AUTH_NEEDED),
              0);  // no icon
    EXPECT_FALSE(seen.has_parent);
}

struct Outcome {
    // launch() returns 0 or 1, so -1 means that it has not returned a result.
    int rc = -1;
    std::string out;
    Seen seen;
};

// One launch with the question answered `answer` (0: no question expected).
Outcome run(const launcher::LaunchPaths& paths, int answer) {
    Outcome o;
    StdoutToFile out;
    if (answer) {
        // The macro installs the hook around the launch and fails the test if the expected
        // question never appears. With argc 0, ensure_gui() falls back to its own argument list
        // when it has to start the toolkit.
        wxTEST_DIALOG(o.rc = launcher::launch(0, nullptr, paths), AnswerQuestion(answer, &o.seen, &out));
    } else {
        // With no expectation registered, any dialog during the hook's lifetime counts as a
        // failure.
        GtestModalHook hook(__FILE__, __LINE__, __func__);
        o.rc = launcher::launch(0, nullptr, paths);
        hook.CheckUnmetExpectations();
    }
    // Restored before returning, so that the messages of failed checks reach the real output.
    o.out = out.restore();
    return o;
}

class Launcher : public ::testing::Test {
protected:
    // The server is a member and so already has its port here. launch() picks the address up
    // through configured_endpoint(), and each test gets a fresh server whose count starts at zero.
    void SetUp() override { setenv("VANDREL_ERROR_REPORT_URL", server.url("/report").c_str(), 1); }
    void TearDown() override { unsetenv("VANDREL_ERROR_REPORT_URL"); }
    std::string log_text() const { return read_file(errorreport::log_file_path()); }

    testhttp::LocalHttpServer server{200};
};

TEST_F(Launcher, MissingModuleWritesItsFailureThenAsks) {
    fs::path missing = g_state / "nowhere" / "libprogram.so";
    Outcome o = run({APPSTATE_LIB, missing}, wxID_NO);
    // The text comes from the dynamic loader and starts with the absolute path, which load() hands
    // on unchanged as the message of its LoadError.
    std::string line = missing.string() + ": cannot open shared object file: No such file or directory\n";
    EXPECT_EQ(o.out, line);
    EXPECT_EQ(o.seen.stdout_before, line);  // written before the question
    expect_question(o.seen);
    EXPECT_NE(o.rc, 0);
    EXPECT_EQ(server.count(), 0u);  // No sends nothing
    EXPECT_NE(log_text().find("] Error\nlauncher::(anonymous namespace)::LoadError: " + line), std::string::npos)
        << log_text();
}

// Makes six launches, three modules with two answers each. They cover an ordinary exception, a
// thrown int without a message, and a library without the entry symbol.
TEST_F(Launcher, FailingMainAsksAndYesPostsOnce) {
    struct Case {
        const char* module;
        std::string text;
    } cases[] = {
        {FAKE_THROWS, "The audio output could not be opened."},
        {FAKE_THROWS_UNKNOWN, "Unknown error."},
        {FAKE_NO_ENTRY, "undefined symbol: vandrel_program_main"},
    };
    for (const auto& c : cases) {
        for (int answer : {wxID_YES, wxID_NO}) {
            // One server serves all six launches, so each is judged by the difference: one more
            // request after Yes, the same number after No.
            std::size_t before = server.count();
            Outcome o = run({APPSTATE_LIB, c.module}, answer);
            SCOPED_TRACE(std::string(c.module) + (answer == wxID_YES ? " Yes" : " No"));
            EXPECT_NE(o.out.find(c.text), std::string::npos) << o.out;
            EXPECT_EQ(o.out.back(), '\n');
            expect_question(o.seen);
            EXPECT_NE(o.rc, 0);
            // An ASSERT, because back() below needs at least one request.
            ASSERT_EQ(server.count(), before + (answer == wxID_YES ? 1 : 0));
            if (answer == wxID_YES) {
                const std::string body = server.requests().back().body;
                EXPECT_EQ(body.rfind("Product: Vandrel Presentation\nVersion: 1.0.0\n\n", 0), 0u) << body;
                // The report holds the failure recorded just before the question.
                EXPECT_NE(body.find("] Error\n"), std::string::npos);
                EXPECT_NE(body.find(c.text), std::string::npos) << body;
            }
            // A throw in the module is traced where it happened.
            if (c.module != std::string(FAKE_NO_ENTRY)) {
                // The log grows with every launch, so the search starts from its last error
                // record; an earlier one could otherwise satisfy the checks.
                std::string log = log_text();
                auto at = log.rfind("] Error\n");
                ASSERT_NE(at, std::string::npos);
                EXPECT_NE(log.find("Stack trace where it was thrown", at), std::string::npos) << log.substr(at);
                // Frame 0 has to lie in the module's own library, which shows that the trace was
                // taken at the throw and not in the launcher's catch block. The module without an
                // entry is left out because there the launcher itself throws.
                EXPECT_NE(log.find("#0 " + std::string(c.module) + "(", at), std::string::npos) << log.substr(at);
            }
        }
    }
}

TEST_F(Launcher, MissingSharedStateAsksAndYesSendsNothing) {
    fs::path missing = g_state / "nowhere" / "libappstate.so";
    // The shared state is loaded first, and the ErrorLog is created only after it. When that load
    // fails, log is still null and Yes has nothing to post with, although the endpoint is
    // configured.
    Outcome o = run({missing, FAKE_RETURNS}, wxID_YES);
    EXPECT_EQ(o.out, missing.string() + ": cannot open shared object file: No such file or directory\n");
    expect_question(o.seen);
    EXPECT_NE(o.rc, 0);
    EXPECT_EQ(server.count(), 0u);  // no reporter existed yet
}

TEST_F(Launcher, NormalRunShowsNoBoxAndHandsOverTheReporter) {
    fs::path mark = g_state / "mark";
    setenv("VANDREL_FAKE_MARK", mark.c_str(), 1);
    Outcome o = run({APPSTATE_LIB, FAKE_RETURNS}, 0);
    unsetenv("VANDREL_FAKE_MARK");
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.seen.shown, 0);
    // Both values are read by the module and set up by the launcher's side, so a match shows that
    // the two libraries work on the same state object.
    EXPECT_EQ(read_file(mark), "log=" + server.url("/report") + "\nversion=1.0.0\n");
    EXPECT_EQ(server.count(), 0u);
}

TEST_F(Launcher, QuestionWithoutReporterRecordsAndSendsNothing) {
    // The path the application module takes when creating a deck fails.
    Seen seen;
    // The result is true although nothing is sent: it tells what the user answered, not what
    // became of the report.
    wxTEST_DIALOG(EXPECT_TRUE(errorreport::ask_error_report(nullptr, "detail of a failed creation")),
                  AnswerQuestion(wxID_YES, &seen, nullptr));
    expect_question(seen);
    EXPECT_NE(log_text().find("] Error\ndetail of a failed creation\n"), std::string::npos);

    errorreport::ErrorLog log(server.url("/report"), "Vandrel Presentation", "1.0.0");
    Seen no;
    // The reverse case: a working reporter is there, but No must keep it from sending.
    wxTEST_DIALOG(EXPECT_FALSE(errorreport::ask_error_report(&log, "declined")), AnswerQuestion(wxID_NO, &no, nullptr));
    EXPECT_EQ(server.count(), 0u);
}

TEST(LauncherPaths, LibrariesAreLookedForBesideTheExecutable) {
    // Points the loader's search path elsewhere; the two paths must not follow it.
    setenv("LD_LIBRARY_PATH", "/elsewhere", 1);
    auto p = launcher::paths_beside_executable();
    fs::path dir = fs::read_symlink("/proc/self/exe").parent_path();
    EXPECT_EQ(p.appstate, dir / "libappstate.so");
    EXPECT_EQ(p.program, dir / "libprogram.so");
}

// Whether a window of that title is on the display, within a few seconds.
bool have_xwininfo() { return std::system("command -v xwininfo >/dev/null") == 0; }

// xwininfo prints titles in double quotes, so including the quotes matches the whole title, and -F
// takes the dot in "Oops." literally. It tries 50 times, 100 ms apart, so for about 5 seconds.
bool window_shown(const std::string& title) {
    std::string cmd = "xwininfo -root -tree 2>/dev/null | grep -qF '\"" + title + "\"'";
    for (int i = 0; i < 50; ++i) {
        if (std::system(cmd.c_str()) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Runs the real program from `dir`; returns the first line it writes and
// whether it was still running (waiting on the question) afterwards.
std::pair<std::string, bool> run_copied_launcher(const fs::path& dir,
                                                 const std::function<bool()>& while_running = {}) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return {"(no pipe)", false};
    pid_t pid = fork();
    if (pid < 0) return {"(no fork)", false};
    if (pid == 0) {
        // The write end of the pipe becomes the child's standard output; the two original
        // descriptors are then no longer needed.
        dup2(pipefd[1], 1);
        close(pipefd[0]);
        close(pipefd[1]);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 2);
        unsetenv("VANDREL_ERROR_REPORT_URL");
        execl((dir / "vandrel-presentation").c_str(), "vandrel-presentation", static_cast<char*>(nullptr));
        // A normal exit would run the handler from make_state_folder() in the child and delete the
        // folder the parent is still using.
        _exit(127);
    }
    // As long as the parent held a write end too, read() would never report the end of the output
    // if the child quit without writing a line.
    close(pipefd[1]);
    std::string out;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Ends at the first line break, at the end of the output or after 10 seconds. The short poll
    // below keeps a silent child from delaying the check of the deadline.
    while (out.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd p{pipefd[0], POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buf[512];
            ssize_t n = read(pipefd[0], buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
    }
    // Leaves a program that is about to end the time to do so; otherwise it could pass for one
    // waiting on the question.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    bool seen = !while_running || while_running();
    int status = 0;
    // With WNOHANG, waitpid() returns 0 while the child is still running. The window check, where
    // given, must have succeeded too.
    bool running = waitpid(pid, &status, WNOHANG) == 0 && seen;
    // Nobody will answer the question, so the child has to be killed and then collected.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    close(pipefd[0]);
    return {out, running};
}

TEST(LauncherExecutable, MissingLibraryReachesStandardOutputThenTheQuestionWaits) {
    // The real program, copied without its libraries (then with the shared
    // state only): the failure reaches standard output and the log, and the
    // question box waits for the user.
    for (bool with_state : {false, true}) {
        fs::path dir = g_state / (with_state ? "with-state" : "alone");
        fs::create_directories(dir);
        fs::copy_file(LAUNCHER_EXE, dir / "vandrel-presentation", fs::copy_options::overwrite_existing);
        if (with_state) fs::copy_file(APPSTATE_LIB, dir / "libappstate.so", fs::copy_options::overwrite_existing);
        // The shared state is loaded before the program module, so the first missing library is
        // the one named: libappstate.so when alone, libprogram.so once the state is there.
        std::string line = (dir / (with_state ? "libprogram.so" : "libappstate.so")).string() +
                           ": cannot open shared object file: No such file or directory\n";
        // Left empty when xwininfo is missing; then only the still running process is taken as the
        // sign of a waiting question.
        std::function<bool()> box;
        if (have_xwininfo()) box = [] { return window_shown("Oops."); };
        auto [out, running] = run_copied_launcher(dir, box);
        EXPECT_EQ(out, line);
        EXPECT_TRUE(running) << "no question box waiting on the display";
        EXPECT_NE(read_file(errorreport::log_file_path()).find("] Error\nlauncher::(anonymous namespace)::LoadError: " + line),
                  std::string::npos);
    }
}

TEST(LauncherExecutable, QuestionShowsAfterTheModuleHadStartedAndEndedTheToolkit) {
    if (!have_xwininfo()) GTEST_SKIP() << "needs xwininfo (x11-utils)";
    fs::path dir = g_state / "gui-then-throws";
    fs::create_directories(dir);
    fs::copy_file(LAUNCHER_EXE, dir / "vandrel-presentation", fs::copy_options::overwrite_existing);
    fs::copy_file(APPSTATE_LIB, dir / "libappstate.so", fs::copy_options::overwrite_existing);
    fs::copy_file(FAKE_GUI_THEN_THROWS, dir / "libprogram.so", fs::copy_options::overwrite_existing);
    auto [out, running] = run_copied_launcher(dir, [] { return window_shown("Oops."); });
    EXPECT_EQ(out, "The main window could not be created.\n");
    EXPECT_TRUE(running) << "no question box on the display";
}

TEST(LauncherExecutable, WithoutADisplayItReportsOnStandardOutputAndEnds) {
    // No box can be shown: the failure still reaches standard output and the
    // log, and the program ends instead of hanging.
    fs::path dir = g_state / "no-display";
    fs::create_directories(dir);
    fs::copy_file(LAUNCHER_EXE, dir / "vandrel-presentation", fs::copy_options::overwrite_existing);
    // Without both display variables the toolkit cannot start, so ensure_gui() returns false and
    // launch() takes its branch without a question. The timeout command ends a hanging program
    // after 20 seconds.
    std::string cmd = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 ./vandrel-presentation"
                      " </dev/null >out.txt 2>/dev/null";
    int status = std::system(cmd.c_str());
    // system() returns a wait status, whose exit code has a meaning only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);  // 124 would be the time-out
    EXPECT_EQ(read_file(dir / "out.txt"),
              (dir / "libappstate.so").string() + ": cannot open shared object file: No such file or directory\n");
}

}  // namespace
