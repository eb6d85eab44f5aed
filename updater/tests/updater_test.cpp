// The start-up update check against a local version endpoint.
#include "updater/updater.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "errorreport/errorreport.h"
#include "errorreport/tests/local_http_server.h"

namespace fs = std::filesystem;

namespace {

fs::path g_state;

// Reads the whole log anew on each call, and gives empty text when the file cannot be opened.
// SetUp leaves the log alone, so lines written by earlier tests of the same run can be found too.
std::string log_text() {
    std::ifstream in(errorreport::log_file_path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Updater : public ::testing::Test {
protected:
    // Clears both places that can name an endpoint, so a URL left by the previous test cannot
    // start a request here. Removing a settings file that does not exist is not an error.
    void SetUp() override {
        unsetenv("VANDREL_UPDATE_URL");
        fs::remove(errorreport::settings_file_path());
    }
    // Points the environment at the given server and runs one check with the portable flag 0. The
    // variable stays set after the call, until the next SetUp.
    std::optional<std::string> check(const testhttp::LocalHttpServer& s, const std::string& version = "1.0.0") {
        setenv("VANDREL_UPDATE_URL", s.url("/latest").c_str(), 1);
        return updater::run("Vandrel Presentation", version, 0);
    }
};

TEST_F(Updater, NewerVersionIsReturnedOthersAreNot) {
    struct Case {
        const char* mine;
        const char* published;
        std::optional<std::string> result;
    } cases[] = {
        {"1.0.0", "1.0.1", "1.0.1"},
        {"1.0.0", "1.0.1\n", "1.0.1"},  // a line end after the number is fine
        {"1.0.0", "2", "2"},
        {"1.2", "1.10", "1.10"},  // numbers, not text
        {"1.0.0", "1.0.0.1", "1.0.0.1"},
        {"1.0.0", "1.0.99999999999999999999999", "1.0.99999999999999999999999"},
        {"1.0.0", "1.0.0", std::nullopt},
        {"1.0.0", "1.0", std::nullopt},
        {"1.0.0", "01.0.0", std::nullopt},
        {"1.0.0", "0.9.9", std::nullopt},
        {"1.10", "1.9", std::nullopt},
    };
    // Each case gets its own server, so a count of 1 shows that one check sends exactly one
    // request, whether or not the answer is newer.
    for (const auto& c : cases) {
        testhttp::LocalHttpServer server(200, c.published);
        EXPECT_EQ(check(server, c.mine), c.result) << c.mine << " vs " << c.published;
        EXPECT_EQ(server.count(), 1u);
    }
    EXPECT_NE(log_text().find("Update check: version 1.0.1 is available (this is 1.0.0)."), std::string::npos);
    // This line is also logged when the published version is lower, as with 0.9.9, not just when
    // the two are equal.
    EXPECT_NE(log_text().find("Update check: version 1.0.0 is the latest."), std::string::npos);
}

TEST_F(Updater, AsksWithProductVersionAndPortableFlag) {
    testhttp::LocalHttpServer server(200, "1.0.0");
    setenv("VANDREL_UPDATE_URL", server.url("/latest?channel=stable").c_str(), 1);
    updater::run("Vandrel Presentation", "1.0.0", 1);
    auto got = server.requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "GET");
    // The endpoint's own query stays in front, the three parameters follow in this order, and the
    // space in the product name becomes a plus sign.
    EXPECT_EQ(got[0].target, "/latest?channel=stable&product=Vandrel+Presentation&version=1.0.0&portable=1");
}

// Several rows carry a well-formed 2.0.0, so only the content type or the status can be what
// rejects them.
TEST_F(Updater, GarbageAnswersGiveNothing) {
    struct Case {
        int status;
        std::string body;
        std::string type;
    } cases[] = {
        {200, "", "text/plain"},
        {200, "latest", "text/plain"},
        {200, "2.0.0 beta", "text/plain"},
        {200, "2..0", "text/plain"},
        {200, "2.0.", "text/plain"},
        {200, "-3", "text/plain"},
        {200, "<html>2.0.0</html>", "text/html"},
        {200, "2.0.0", "application/octet-stream"},
        {200, std::string(100000, '9'), "text/plain"},  // no tiny answer
        {404, "2.0.0", "text/plain"},
        {500, "2.0.0", "text/plain"},
    };
    for (const auto& c : cases) {
        testhttp::LocalHttpServer server(c.status, c.body, c.type);
        EXPECT_EQ(check(server), std::nullopt) << c.status << " " << c.body.substr(0, 20) << " " << c.type;
    }
    EXPECT_NE(log_text().find("Update check failed: the answer is no version number."), std::string::npos);
    EXPECT_NE(log_text().find("Update check failed: the server answered 404."), std::string::npos);
}

TEST_F(Updater, UnreachableOrSilentServerEndsQuickly) {
    setenv("VANDREL_UPDATE_URL",
           ("http://127.0.0.1:" + std::to_string(testhttp::LocalHttpServer::closed_port()) + "/v").c_str(), 1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(updater::run("Vandrel Presentation", "1.0.0", 0), std::nullopt);
    // Nothing listens on the closed port, so the check should end well before its own 3 second
    // timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    testhttp::LocalHttpServer silent(0);  // takes the connection, never answers
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(check(silent), std::nullopt);
    // The silent server uses up the 3000 ms total timeout set in run; 5 seconds leaves room for a
    // slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(log_text().find("Update check failed: "), std::string::npos);
}

TEST_F(Updater, SettingDecidesWhetherAndWhereToAsk) {
    testhttp::LocalHttpServer server(200, "9.0");
    // No setting: nothing is asked.
    EXPECT_EQ(updater::run("Vandrel Presentation", "1.0.0", 0), std::nullopt);
    EXPECT_EQ(server.count(), 0u);
    // The settings file names the endpoint when the environment does not.
    std::ofstream(errorreport::settings_file_path()) << "update_url=" << server.url("/v") << "\n";
    // The temporary stream above closes at the end of its statement, so the setting is written out
    // before run reads it.
    EXPECT_EQ(updater::run("Vandrel Presentation", "1.0.0", 0), "9.0");
    EXPECT_EQ(server.count(), 1u);
    // Plain http to another computer is never asked.
    setenv("VANDREL_UPDATE_URL", "http://updates.example.org/v", 1);
    // The settings file still names the working server, which would answer 9.0. Getting nothing
    // shows that the environment wins and that a refused endpoint does not fall back to the file.
    EXPECT_EQ(updater::run("Vandrel Presentation", "1.0.0", 0), std::nullopt);
    EXPECT_NE(log_text().find("Update check skipped: the endpoint is refused"), std::string::npos);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/vpupdXXXXXX";
    if (!mkdtemp(tmpl)) return 2;
    g_state = tmpl;
    // Must come before the tests run, so that paths derived from the state home lie in the
    // temporary directory.
    setenv("XDG_STATE_HOME", tmpl, 1);
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    // The error_code form does not throw for file system errors, so a failed clean-up leaves the
    // test result as it is.
    fs::remove_all(g_state, ec);
    return rc;
}
