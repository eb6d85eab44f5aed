// Every test process records through OpenAL Soft's wave-file device into a
// folder of its own. OpenAL reads its configuration once, at the first call,
// so this is set up before any test runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_env.h"

namespace soundtest {
namespace {
std::filesystem::path g_dir;
}
std::filesystem::path work_dir() { return g_dir; }
std::string recording_path() { return (g_dir / "played.wav").string(); }
}  // namespace soundtest

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "vpaudio-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        perror("mkdtemp");
        return 1;
    }
    soundtest::g_dir = tmpl;
    fs::path conf = soundtest::g_dir / "alsoft.conf";
    std::ofstream(conf) << "[general]\n"
                           "drivers = wave\n"
                           "channels = stereo\n"
                           "sample-type = int16\n"
                           "frequency = 44100\n"
                           "hrtf = false\n"
                           "[wave]\n"
                           "file = " << soundtest::recording_path() << "\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);

    testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    fs::remove_all(soundtest::g_dir, ec);
    return rc;
}
