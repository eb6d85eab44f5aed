/*
 * Checks the steps around the program's run that need no window: choosing and making the temp
 * folder, reading and writing the settings, emptying the folder and waiting for worker threads.
 * The folder and settings tests run inside a fresh working directory, so relative names such as
 * temp and settings.dat resolve there. Their results are read from the shared state g or from the
 * disk. Order matters: choose_temp_folder settles g.temppath, and settings_path builds on it, so
 * the folder has to be chosen before the settings are read or written.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "appstate/appstate.h"
#include "shell/startup.h"
#include "shell/workers.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any earlier content. The stream closes on return, so the bytes are on disk before the
// code under test looks at them.
void spit(const fs::path& p, const std::string& s) {
    std::ofstream out(p, std::ios::binary);
    out << s;
}

// Each test works in a fresh folder that is also the working directory.
class InTempDir : public ::testing::Test {
protected:
    void SetUp() override {
        old_cwd = fs::current_path();
        char tmpl[] = "/tmp/vp-shell-XXXXXX";
        dir = mkdtemp(tmpl);
        fs::current_path(dir);
        saved_temppath = g.temppath;
        g.summary = false;
        g.volume.store(0.5);
        g.portable = 0;
    }
    void TearDown() override {
        // Goes back first, so the process is not left in a directory that is about to be removed.
        fs::current_path(old_cwd);
        std::error_code ec;
        // Gives the owner full rights on the folder again, since it cannot be emptied without
        // them.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
        g.temppath = saved_temppath;
        g.portable = 0;
    }
    fs::path old_cwd, dir;
    std::string saved_temppath;
};

}  // namespace

using SettingsRead = InTempDir;

TEST_F(SettingsRead, Table) {
    // A file holds the summary flag and the volume with a bar between them. Only the exact text
    // False turns the flag off: false, a space before or after False, and an empty file all give
    // true. Blanks around the volume are dropped, so "  0.2 \t" gives 0.2. Text that is no finite
    // number leaves the 0.5 from before.
    struct Case {
        std::string content;
        bool summary;
        double volume;
    };
    // defaults before each read: summary false, volume 0.5
    const Case cases[] = {
        {"False|0.3", false, 0.3},
        {"True", true, 0.5},
        {"", true, 0.5},
        {"false|0.5", true, 0.5},
        {"False|abc", false, 0.5},
        {"True|0.5|x", true, 0.5},
        {"True|0.7\n", true, 0.7},
        {"True|  0.2 \t", true, 0.2},
        {"False", false, 0.5},
        {" False|0.9", true, 0.9},
        {"False |0.9", true, 0.9},
        {"True|", true, 0.5},
        {"True|nan", true, 0.5},
        {"True|inf", true, 0.5},
        {"True|-inf", true, 0.5},
        {"True|1e999", true, 0.5},
        {"True|1.5", true, 1.5},  // no range check
        {"True|+0.4", true, 0.4},
        {"True|.25", true, 0.25},
        {"True|3", true, 3.0},
        {"True|0.5x", true, 0.5},
        {"True|0,5", true, 0.5},
        {"True||0.3", true, 0.5},
        {"True|\xff", true, 0.5},  // not text: nothing is read
        {"False|\xff", false, 0.5},
    };
    // Both values are set again in each round, so a result cannot be left over from the row
    // before.
    for (const Case& c : cases) {
        g.summary = false;
        g.volume.store(0.5);
        spit("settings.dat", c.content);
        startup::read_settings("settings.dat");
        // "\xff" makes the whole file undecodable: nothing at all changes
        bool undecodable = c.content.find('\xff') != std::string::npos;
        // For the rows with the undecodable byte the table's flag is set aside and false is
        // expected, the value from before the read. So True in front of that byte must not turn
        // the flag on.
        EXPECT_EQ(g.summary, undecodable ? false : c.summary) << "content: " << c.content;
        EXPECT_DOUBLE_EQ(g.volume.load(), c.volume) << "content: " << c.content;
    }
}

TEST_F(SettingsRead, MissingFileKeepsDefaults) {
    // Both differ from the fixture's values, so a read that fell back to defaults would show.
    g.summary = true;
    g.volume.store(0.8);
    startup::read_settings("settings.dat");
    EXPECT_TRUE(g.summary);
    EXPECT_DOUBLE_EQ(g.volume.load(), 0.8);
}

using SettingsWrite = InTempDir;

TEST_F(SettingsWrite, ExactBytesWithoutLineEnd) {
    const std::tuple<bool, double, std::string> cases[] = {
        {true, 0.5, "True|0.5"},
        {false, 1.0, "False|1.0"},
        {false, 0.1, "False|0.1"},
        {true, 0.7, "True|0.7"},
        {true, 1.5, "True|1.5"},
    };
    // All rounds write the same file. False|0.1 has 9 bytes and True|0.7 only 8, so an old file
    // that was not cut to length would leave a byte behind.
    for (auto& [summary, volume, bytes] : cases) {
        g.summary = summary;
        g.volume.store(volume);
        startup::write_settings("settings.dat");
        EXPECT_EQ(slurp("settings.dat"), bytes);
    }
    g.summary = true;
    g.volume.store(0.5);
    startup::write_settings("settings.dat");
    EXPECT_EQ(fs::file_size("settings.dat"), 8u);
}

TEST_F(SettingsWrite, RoundTripsThroughRead) {
    // The comparison below is exact, so the text must carry enough digits to give back the very
    // same double, as for 0.123456789.
    for (double v : {0.1, 0.2, 0.3, 0.6, 0.7, 0.9, 1.0, 0.123456789}) {
        g.summary = false;
        g.volume.store(v);
        startup::write_settings("settings.dat");
        // Values that were not written, so that only the read can bring the right ones back.
        g.summary = true;
        g.volume.store(-1);
        startup::read_settings("settings.dat");
        EXPECT_FALSE(g.summary);
        EXPECT_EQ(g.volume.load(), v);
    }
}

// A plain file stands where the folder should be, so no settings file can be opened below it. The
// write must neither throw nor touch that file.
TEST_F(SettingsWrite, UnwritablePlaceIsIgnored) {
    spit("temp", "a file, not a folder");
    g.temppath = "temp";
    EXPECT_NO_THROW(startup::write_settings(startup::settings_path()));
    EXPECT_EQ(slurp("temp"), "a file, not a folder");
}

using Portable = InTempDir;

TEST_F(Portable, TempFolderMeansPortable) {
    fs::create_directory("temp");
    // Some other folder, to show that the choice replaces it.
    g.temppath = "/somewhere/else";
    startup::choose_temp_folder();
    EXPECT_EQ(g.portable, 1);
    EXPECT_EQ(g.temppath, "temp");
    // the settings file sits inside the folder, joined with the platform's separator
    EXPECT_EQ(fs::path(startup::settings_path()), fs::path("temp") / "settings.dat");
    spit("temp/settings.dat", "False|0.3");
    startup::read_settings(startup::settings_path());
    EXPECT_FALSE(g.summary);
    EXPECT_DOUBLE_EQ(g.volume.load(), 0.3);
}

// It is the name that counts, whether it belongs to a file or a folder. The later steps then find
// no usable folder, and each has to leave both the file and g.summary alone.
TEST_F(Portable, TempFileAlsoMeansPortableButNothingIsStored) {
    spit("temp", "");
    startup::choose_temp_folder();
    EXPECT_EQ(g.portable, 1);
    EXPECT_EQ(g.temppath, "temp");
    startup::make_temp_folder(g.temppath);
    EXPECT_TRUE(fs::is_regular_file("temp"));
    g.summary = true;
    startup::read_settings(startup::settings_path());
    startup::empty_folder(g.temppath);
    startup::write_settings(startup::settings_path());
    EXPECT_TRUE(fs::is_regular_file("temp"));
    EXPECT_TRUE(g.summary);
}

TEST_F(Portable, NoTempEntryKeepsDefaultFolder) {
    // Two levels are missing here, cache and vp. The first call therefore makes nothing, and the
    // second succeeds once cache exists.
    g.temppath = (dir / "cache" / "vp").string();
    startup::choose_temp_folder();
    EXPECT_EQ(g.portable, 0);
    EXPECT_EQ(g.temppath, (dir / "cache" / "vp").string());
    // only the last level is created
    startup::make_temp_folder(g.temppath);
    EXPECT_FALSE(fs::exists(g.temppath));
    fs::create_directory(dir / "cache");
    startup::make_temp_folder(g.temppath);
    EXPECT_TRUE(fs::is_directory(g.temppath));
    EXPECT_FALSE(fs::exists(dir / "temp\\settings.dat"));
}

TEST_F(Portable, FirstRunMakesTheDefaultFolderWithItsParents) {
    // No cache folder yet, as for a new user.
    const char* old = std::getenv("XDG_CACHE_HOME");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    setenv("XDG_CACHE_HOME", (dir / "home" / ".cache").c_str(), 1);
    // make_temp_folder adds only the last level, so home and .cache have to be there by the time
    // it is called below.
    g.temppath = default_temp_folder();
    EXPECT_EQ(fs::path(g.temppath), dir / "home" / ".cache" / "vandrel-presentation");
    startup::choose_temp_folder();
    EXPECT_EQ(g.portable, 0);
    startup::make_temp_folder(g.temppath);
    EXPECT_TRUE(fs::is_directory(g.temppath));
    g.summary = true;
    startup::write_settings(startup::settings_path());
    EXPECT_EQ(slurp(fs::path(g.temppath) / "settings.dat"), "True|0.5");
    // A variable that was not set is removed again, since an empty one is not the same as none.
    if (old) setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
}

using EmptyFolder = InTempDir;

TEST_F(EmptyFolder, FilesGoSubFoldersStay) {
    fs::create_directories("t/sub/deeper");
    spit("t/settings.dat", "True|0.5");
    spit("t/image.png", "x");
    spit("t/audio.m4a", "y");
    spit("t/sub/inner.txt", "z");
    fs::create_directory("t/empty");
    // The target is relative to the link's own folder and so means t/sub. The link has to go like
    // a file, while the folder behind it keeps its content.
    fs::create_symlink("sub", "t/link-to-sub");
    startup::empty_folder("t");
    EXPECT_FALSE(fs::exists("t/settings.dat"));
    EXPECT_FALSE(fs::exists("t/image.png"));
    EXPECT_FALSE(fs::exists("t/audio.m4a"));
    // symlink_status looks at the link itself and does not follow it to the folder.
    EXPECT_FALSE(fs::exists(fs::symlink_status("t/link-to-sub")));
    EXPECT_TRUE(fs::exists("t/sub/inner.txt"));
    EXPECT_TRUE(fs::is_directory("t/sub/deeper"));
    EXPECT_TRUE(fs::is_directory("t/empty"));
}

TEST_F(EmptyFolder, MissingFolderIsNoFailure) {
    EXPECT_NO_THROW(startup::empty_folder("nope"));
    EXPECT_FALSE(fs::exists("nope"));
}

TEST_F(EmptyFolder, UndeletableFileIsSkippedAndOthersGo) {
    if (geteuid() == 0) GTEST_SKIP() << "root deletes anything";
    fs::create_directories("t/locked");
    spit("t/locked/keep", "k");
    spit("t/a", "a");
    // Without the write right the folder can still be listed, but nothing in it can be deleted.
    fs::permissions("t/locked", fs::perms::owner_read | fs::perms::owner_exec);
    startup::empty_folder("t/locked");
    EXPECT_TRUE(fs::exists("t/locked/keep"));
    startup::empty_folder("t");
    EXPECT_FALSE(fs::exists("t/a"));
    // Write access is needed again for the clean-up to remove the file inside.
    fs::permissions("t/locked", fs::perms::owner_all);
}

TEST(Workers, WaitAllWaitsForRunningWorkersAndSwallowsFailures) {
    // The workers hold a reference to this local, so all of them must be done before the test
    // returns.
    std::atomic<int> finished{0};
    for (int i = 0; i < 4; ++i)
        workers::start([&finished] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            finished++;
        });
    workers::start([] { throw std::runtime_error("worker failure"); });
    // This worker ends at once, while the one it started sleeps for 150 ms. wait_all has to cover
    // that one too, although it may be added while the waiting is under way. Four plus this one
    // make the 5, and the failing worker adds nothing.
    workers::start([&finished] {
        // a worker that starts another one
        workers::start([&finished] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            finished++;
        });
    });
    workers::wait_all();
    EXPECT_EQ(finished.load(), 5);
    workers::wait_all();  // nothing left: returns at once
}
