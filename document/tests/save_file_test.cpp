// The save's file operations, through their interface alone, so that the same
// tests hold on every system: a temp file beside the target that its save
// holds, and the clean-up that takes only what no running save holds.
#include <gtest/gtest.h>

#include "save_file.h"
#include "support.h"

using namespace testsupport;
using pptx::detail::fs_path;

namespace {

// A folder with a name that no narrow code page spells.
struct Folder : TempDir {
    // The TempDir base is constructed before this member, so its path can be used here.
    fs::path dir = path / fs_path("Überblick Ελληνικά");
    Folder() { fs::create_directories(dir); }
    fs::path target() const { return dir / fs_path("Résumé.pptx"); }
};

// The name must be this target's prefix followed by TEMP_SUFFIX more characters, in the target's
// own folder, so that a rename stays within one folder. Which characters they are is not checked.
bool temp_named_for(const fs::path& file, const fs::path& target) {
    const std::string name = pptx::detail::utf8_of(file.filename());
    const std::string prefix = pptx::detail::temp_prefix(target);
    return file.parent_path() == target.parent_path() && name.size() == prefix.size() + pptx::detail::TEMP_SUFFIX &&
           name.compare(0, prefix.size(), prefix) == 0;
}

TEST(SaveFile, TheTempFileIsHeldUntilItsSaveEndsAndLeavesNothing) {
    Folder f;
    fs::path made;
    {
        pptx::detail::TempFile file(f.target());
        made = file.path();
        EXPECT_TRUE(temp_named_for(made, f.target())) << made;
        // The counts leave out the terminating zero of the literals: 5 and 7 characters make the
        // 12 that are read back.
        file.write("half ", 5);
        file.write("written", 7);
        file.flush();
        EXPECT_EQ(file.read_all(), "half written");
        pptx::detail::remove_unless_held(made);
        EXPECT_TRUE(fs::exists(made)) << "the clean-up took the file of a save still running";
        // A second save to the same target, begun while the first still runs, must get a file of
        // its own.
        pptx::detail::TempFile other(f.target());
        EXPECT_NE(other.path(), made);
    }
    EXPECT_FALSE(fs::exists(made)) << "a save that ends without its rename leaves its temp file";
    // An empty folder shows that the second temp file went too.
    EXPECT_TRUE(fs::is_empty(f.dir));
}

TEST(SaveFile, ATempFileNobodyHoldsIsTakenAway) {
    Folder f;
    // Named like a temp file for this target but written by plain means, so no TempFile holds it.
    const fs::path left = f.dir / fs_path(pptx::detail::temp_prefix(f.target()) + "AbC123");
    write_file(left, "what a killed save left");
    pptx::detail::remove_unless_held(left);
    EXPECT_FALSE(fs::exists(left));
    pptx::detail::remove_unless_held(left);  // gone already: nothing happens
}

TEST(SaveFile, ReplaceTakesTheTargetsPlaceWhetherOrNotItExists) {
    Folder f;
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "over an old file" : "a new file");
        if (existed) write_file(f.target(), "old content");
        fs::path made;
        {
            pptx::detail::TempFile file(f.target());
            made = file.path();
            file.write("new content", 11);
            file.flush();
            file.replace(f.target());
            // Checked while file is still alive, so it is replace that took the temp name away,
            // not the destructor. The target is read after the block to show that the destructor
            // leaves the renamed file alone.
            EXPECT_FALSE(fs::exists(made));
        }
        EXPECT_EQ(read_file(f.target()), "new content");
        std::size_t files = 0;
        for (auto& e : fs::directory_iterator(f.dir)) files += e.is_regular_file();
        EXPECT_EQ(files, 1u);
        fs::remove(f.target());
    }
}

TEST(SaveFile, AFolderThatIsNotThereFailsWithTheReason) {
    Folder f;
    // A try block stands in for EXPECT_THROW because the message is looked at too.
    try {
        pptx::detail::TempFile file(f.dir / "absent" / "deck.pptx");
        FAIL() << "made " << file.path();
    } catch (const pptx::Error& e) {
        EXPECT_FALSE(std::string(e.what()).empty());
    }
}

}  // namespace
