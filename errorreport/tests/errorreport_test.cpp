// The error reporter: where it logs, what a recorded failure holds, which
// settings it reads, and what post sends to whom (against local servers).
#include "errorreport/errorreport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "errorreport/tests/local_http_server.h"

namespace fs = std::filesystem;

namespace sample {
// Lives in a named namespace so that its printed type name is plainly sample::DeckError, which the
// tests expect in front of the message.
struct DeckError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
}  // namespace sample

namespace {

// Set once in main() before the tests run. No test clears the log in this folder, so text logged
// by an earlier test can still be there when a later one searches it.
fs::path g_state;  // XDG_STATE_HOME of this test process

// Gives an empty string for a file that cannot be opened, without throwing; the certificate test
// relies on this when the port file never appears.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole file on each call. The temporary stream closes at the end of the statement,
// so the next read already sees the full content.
void write_settings(const std::string& content) {
    std::ofstream(errorreport::settings_file_path(), std::ios::binary | std::ios::trunc) << content;
}

class ErrorReport : public ::testing::Test {
protected:
    // Clears both sources of the endpoint, the variable and the settings file, so no test inherits
    // what an earlier one configured. Removing a settings file that does not exist is not an error
    // here.
    void SetUp() override {
        unsetenv("VANDREL_ERROR_REPORT_URL");
        fs::remove(errorreport::settings_file_path());
    }
};

TEST_F(ErrorReport, FilesLiveInTheProgramsStateFolder) {
    fs::path folder = g_state / "vandrel-presentation";
    EXPECT_EQ(fs::path(errorreport::program_folder()), folder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::path(errorreport::log_file_path()).parent_path(), folder);
    EXPECT_EQ(fs::path(errorreport::settings_file_path()).parent_path(), folder);

    // Without XDG_STATE_HOME (or with a relative one) the folder is under HOME,
    // and it is made when missing.
    std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    // This folder does not exist yet, so the first pass of the loop also checks that the whole
    // chain down to the program's folder gets created.
    fs::path home = g_state / "home";
    setenv("HOME", home.c_str(), 1);
    // A null pointer stands for an unset variable. The cast is needed because a bare nullptr and a
    // string literal would give the list no common element type.
    for (const char* xdg : {static_cast<const char*>(nullptr), "relative/state"}) {
        if (xdg) setenv("XDG_STATE_HOME", xdg, 1);
        else unsetenv("XDG_STATE_HOME");
        EXPECT_EQ(fs::path(errorreport::program_folder()), home / ".local" / "state" / "vandrel-presentation");
        EXPECT_TRUE(fs::is_directory(home / ".local" / "state" / "vandrel-presentation"));
    }
    // Later tests need this run's folder again. A failed EXPECT does not leave the function, so
    // these two lines still run after a mismatch above.
    setenv("XDG_STATE_HOME", g_state.c_str(), 1);
    setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(ErrorReport, RecordedFailureIsAnErrorRecordWithItsDetail) {
    errorreport::record_failure("Deck could not be created\nsecond line of detail");
    std::string log = read_file(errorreport::log_file_path());
    // The process id ties the record to this process, and the detail must follow the title line
    // with its own line break kept. What stands before the level is left unchecked.
    auto at = log.find("] [error] [" + std::to_string(getpid()) + "] Error\nDeck could not be created\nsecond line of detail\n");
    EXPECT_NE(at, std::string::npos) << log;
}

TEST_F(ErrorReport, ExceptionDetailNamesTypeMessageAndStack) {
    std::string detail;
    try {
        throw sample::DeckError("slide 3 has no layout");
    } catch (...) {
        detail = errorreport::describe_current_exception();
        // Both functions look at the exception being handled, so they have to be called inside the
        // catch block.
        EXPECT_EQ(errorreport::current_exception_message(), "slide 3 has no layout");
    }
    // Searching backwards from position 0 can only match at index 0, so this is a starts-with
    // test: 0 when the text begins that way, npos otherwise.
    EXPECT_EQ(detail.rfind("sample::DeckError: slide 3 has no layout\nStack trace", 0), 0u) << detail;
    EXPECT_NE(detail.find("\n  #0 "), std::string::npos) << detail;
    EXPECT_NE(detail.find("\n  #1 "), std::string::npos) << detail;

    try {
        // An int carries no message, so the fixed text stands in for it while the type is still
        // named.
        throw 42;
    } catch (...) {
        EXPECT_EQ(errorreport::describe_current_exception().rfind("int: Unknown error.\n", 0), 0u);
        EXPECT_EQ(errorreport::current_exception_message(), "Unknown error.");
    }
    // Outside a handler there is no current exception, and the function must still return text
    // that says so.
    EXPECT_EQ(errorreport::describe_current_exception().rfind("no exception: ", 0), 0u);
    EXPECT_EQ(errorreport::describe_failure("libprogram.so: cannot open").rfind("libprogram.so: cannot open\nStack trace", 0), 0u);
}

TEST_F(ErrorReport, EndpointSettingComesFromEnvironmentThenSettingsFile) {
    EXPECT_EQ(errorreport::configured_endpoint(), "");  // nothing built in

    // The wanted key comes after a comment, a section line and another key, with spaces around
    // both name and value; the value must come back trimmed.
    write_settings("# reports\n[reports]\nupdate_url=https://u.example/v\n  error_report_url =  https://r.example/report  \n");
    EXPECT_EQ(errorreport::configured_endpoint(), "https://r.example/report");
    // The first argument names an environment variable. With null there is none, and the value
    // comes from the file.
    EXPECT_EQ(errorreport::read_setting(nullptr, "update_url"), "https://u.example/v");
    EXPECT_EQ(errorreport::read_setting(nullptr, "missing"), "");

    // The settings file still holds the r.example address, so this shows that the variable wins,
    // and that its value is trimmed as well.
    setenv("VANDREL_ERROR_REPORT_URL", " https://env.example/r ", 1);
    EXPECT_EQ(errorreport::configured_endpoint(), "https://env.example/r");
    setenv("VANDREL_ERROR_REPORT_URL", "", 1);  // empty counts as not set
    EXPECT_EQ(errorreport::configured_endpoint(), "https://r.example/report");

    // Neither a longer key that merely begins with the wanted name nor a line commented out with a
    // semicolon may count as the setting.
    write_settings("error_report_url_old=https://x.example\n;error_report_url=https://y.example\n");
    EXPECT_EQ(errorreport::configured_endpoint(), "");
}

TEST_F(ErrorReport, OnlyHttpsOrLoopbackHttpIsAllowed) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://reports.example.org/submit", true},
        {"HTTPS://reports.example.org/", true},
        {"http://127.0.0.1:8080/r", true},
        {"http://localhost/r", true},
        {"http://[::1]:9/r", true},
        {"http://reports.example.org/submit", false},
        {"http://127.0.0.2/r", false},
        {"http://localhost.example.org/r", false},
        {"http://127.0.0.1@evil.example/r", false},  // user name, not the host
        {"ftp://127.0.0.1/r", false},
        {"file:///etc/passwd", false},
        {"reports.example.org/submit", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(errorreport::endpoint_allowed(c.url), c.allowed) << c.url;
}

TEST_F(ErrorReport, PostSendsThisRunsLogOnce) {
    testhttp::LocalHttpServer server(200);
    // Goes into the same log file but before the ErrorLog is constructed. The report covers only
    // what is logged from then on, so this text must be missing from the body while the next
    // record is in it.
    errorreport::record_failure("from before this reporter existed");
    errorreport::ErrorLog log(server.url("/report"), "Vandrel Presentation", "1.0.0");
    EXPECT_EQ(log.endpoint(), server.url("/report"));
    errorreport::record_failure("sample::DeckError: cannot write deck.pptx");

    EXPECT_TRUE(log.post());
    auto got = server.requests();
    // An ASSERT, because got[0] below would be out of range if nothing had arrived.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].target, "/report");
    EXPECT_NE(got[0].headers.find("Content-Type: text/plain; charset=utf-8"), std::string::npos);
    const std::string& body = got[0].body;
    EXPECT_EQ(body.rfind("Product: Vandrel Presentation\nVersion: 1.0.0\n\n", 0), 0u) << body;
    EXPECT_NE(body.find("[error] [" + std::to_string(getpid()) + "] Error\nsample::DeckError: cannot write deck.pptx\n"),
              std::string::npos) << body;
    EXPECT_EQ(body.find("from before this reporter existed"), std::string::npos);
    EXPECT_NE(read_file(errorreport::log_file_path()).find("Error report sent."), std::string::npos);
}

TEST_F(ErrorReport, NothingIsSentWithoutAnAllowedEndpoint) {
    // Runs although nothing should reach it: the ftp case names its port, so a count of zero shows
    // that the refused endpoint received no request.
    testhttp::LocalHttpServer server(200);
    struct Case {
        std::string endpoint;
        std::string logged;
    } cases[] = {
        {"", "Error report not sent: no error-report endpoint is configured."},
        {"http://reports.example.org/submit", "Error report not sent: the endpoint is refused"},
        {"ftp://127.0.0.1:" + std::to_string(server.port()) + "/", "Error report not sent: the endpoint is refused"},
    };
    for (const auto& c : cases) {
        errorreport::ErrorLog log(c.endpoint, "Vandrel Presentation", "1.0.0");
        EXPECT_FALSE(log.post()) << c.endpoint;
        EXPECT_NE(read_file(errorreport::log_file_path()).find(c.logged), std::string::npos) << c.endpoint;
    }
    EXPECT_EQ(server.count(), 0u);
}

TEST_F(ErrorReport, FailedSendsAreLoggedNotThrown) {
    {
        testhttp::LocalHttpServer server(500, "broken");
        errorreport::ErrorLog log(server.url(), "Vandrel Presentation", "1.0.0");
        // A 500 is a complete answer, so the transfer itself works and post() still has to return
        // false. The count of 1 shows that it does not try again.
        EXPECT_FALSE(log.post());
        EXPECT_EQ(server.count(), 1u);
        EXPECT_NE(read_file(errorreport::log_file_path()).find("Error report not accepted: the server answered 500."),
                  std::string::npos);
    }
    // The limit of 3 seconds is below the default connect time-out of 5000 ms in HttpRequest, so a
    // refused connection has to be noticed at once and not waited out.
    auto start = std::chrono::steady_clock::now();
    errorreport::ErrorLog nobody("http://127.0.0.1:" + std::to_string(testhttp::LocalHttpServer::closed_port()) + "/",
                                 "Vandrel Presentation", "1.0.0");
    EXPECT_FALSE(nobody.post());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(ErrorReport, CertificateIsChecked) {
    // A self-signed server: checking the certificate means no request ever
    // reaches it.
    if (!fs::exists("/usr/bin/openssl") || !fs::exists("/usr/bin/python3")) GTEST_SKIP() << "needs openssl and python3";
    fs::path dir = g_state / "tls";
    fs::create_directories(dir);
    // The key is left without a pass phrase, so openssl asks nothing. The paths are quoted for the
    // shell.
    std::string cmd = "/usr/bin/openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" +
                      (dir / "key.pem").string() + "' -out '" + (dir / "cert.pem").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    fs::path port_file = dir / "port", requests = dir / "requests";
    // The child becomes the TLS server; the parent goes on as its client and must end it below.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::string script = std::string(VANDREL_TEST_SOURCE_DIR) + "/tls_server.py";
        std::freopen("/dev/null", "w", stderr);
        execl("/usr/bin/python3", "python3", script.c_str(), (dir / "cert.pem").c_str(), (dir / "key.pem").c_str(),
              port_file.c_str(), requests.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and buffered output copied
        // from the parent, which then simply finds no port file.
        _exit(127);
    }
    // Waits at most 200 x 25 ms = 5 seconds for the server to announce its port.
    for (int i = 0; i < 200 && !fs::exists(port_file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::string port = read_file(port_file);
    // No ASSERT here: it would leave the test before the server is stopped. The missing port is
    // reported at the end, after the clean-up.
    if (!port.empty()) {
        errorreport::ErrorLog log("https://127.0.0.1:" + port + "/report", "Vandrel Presentation", "1.0.0");
        EXPECT_FALSE(log.post());
        EXPECT_FALSE(fs::exists(requests));
        std::string logged = read_file(errorreport::log_file_path());
        EXPECT_NE(logged.rfind("Error report not sent: "), std::string::npos);
    }
    // Stops the server and collects its exit status, so neither a running process nor a zombie
    // outlives the test.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    ASSERT_FALSE(port.empty()) << "TLS server did not start";
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A state folder of this run alone, set before anything logs.
    char tmpl[] = "/tmp/vperrXXXXXX";
    // mkdtemp replaces the X's inside tmpl itself, so from here on tmpl holds the real folder
    // name.
    if (!mkdtemp(tmpl)) return 2;
    g_state = tmpl;
    setenv("XDG_STATE_HOME", tmpl, 1);
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    // With an error code this overload reports failure without throwing, so a folder that cannot
    // be removed does not change the test result.
    fs::remove_all(g_state, ec);
    return rc;
}
