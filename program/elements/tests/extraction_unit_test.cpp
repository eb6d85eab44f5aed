// The extraction worker on real zip archives, without a window.
#include <gtest/gtest.h>

#include <fstream>

#include "elements/extraction.h"
#include "support.h"

namespace {

using embedded_audio::file_name;
using embedded_audio::member_name;
namespace fs = std::filesystem;

// Each reference is resolved from ppt/slides: empty and "." parts vanish, a backslash counts as a
// slash, and ".." drops the part before it. For "../../../../etc/passwd" the first two ".." use up
// slides and ppt, so the other two stay in front. A leading slash does not restart at the archive
// root.
TEST(MemberName, ResolvesAgainstTheSlidesFolder) {
    struct {
        const char* ref;
        const char* member;
        const char* file;
    } table[] = {
        {"../media/media1.m4a", "ppt/media/media1.m4a", "media1.m4a"},
        {"..\\media\\sound.mp3", "ppt/media/sound.mp3", "sound.mp3"},
        {"./media//a.wav", "ppt/slides/media/a.wav", "a.wav"},
        {"/ppt/media/x.mp3", "ppt/slides/ppt/media/x.mp3", "x.mp3"},
        {"../../../../etc/passwd", "../../etc/passwd", "passwd"},
        {"../..", "", ""},
        {"../../..", "..", ""},
        {"media/..", "ppt/slides", "slides"},
        {"../media/", "ppt/media", "media"},
        {"", "ppt/slides", "slides"},
    };
    // file_name gets the resolved member rather than the raw reference, which is why "media/.."
    // gives "slides".
    for (auto& row : table) {
        SCOPED_TRACE(row.ref);
        EXPECT_EQ(member_name(row.ref), row.member);
        EXPECT_EQ(file_name(member_name(row.ref)), row.file);
    }
    // A last part of "." or ".." yields no name; joined to the temp folder it would mean that
    // folder or its parent.
    EXPECT_EQ(file_name("."), "");
    EXPECT_EQ(file_name("a/.."), "");
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A zip holding these members.
fs::path make_zip(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& m) {
    auto path = dir / "deck.pptx";
    for (auto& [name, content] : m) support::write_member(path, name, content);
    return path;
}

class Openfile : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory(temp); }
    support::TempDir dir;
    // Must stay declared after dir, whose path it is built from: members are initialised in
    // declaration order.
    fs::path temp = dir.path / "temp";
    std::shared_ptr<ExtractionState> state = std::make_shared<ExtractionState>();
};

TEST_F(Openfile, CopiesTheMemberIntoTheTempFolderAndNamesItLast) {
    std::string bytes(200000, '\0');
    // As 7 is odd, any 256 neighbouring bytes hold every byte value (i = 37 gives 259, stored as
    // 3), so zeros and line ends have to survive the copy too.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    auto deck = make_zip(dir.path, {{"ppt/media/media1.m4a", bytes}, {"ppt/slides/x.xml", "x"}});
    embedded_audio::openfile(deck.string(), "../media/media1.m4a", temp.string(), state);
    EXPECT_EQ(state->pro.load(), 101);
    ASSERT_TRUE(state->filename);
    EXPECT_EQ(*state->filename, "media1.m4a");
    EXPECT_EQ(slurp(temp / "media1.m4a"), bytes);

    // The same element again: written again under the same name.
    support::write_member(deck, "ppt/media/media1.m4a", "second");
    // A fresh state, so the name checked below can only come from this second call.
    auto again = std::make_shared<ExtractionState>();
    embedded_audio::openfile(deck.string(), "../media/media1.m4a", temp.string(), again);
    EXPECT_EQ(again->filename, "media1.m4a");
    // Six bytes take the place of 200000; leftovers of the longer first copy would show here.
    EXPECT_EQ(slurp(temp / "media1.m4a"), "second");
}

TEST_F(Openfile, FailuresNameNoFileAndStillEnd) {
    // The archive really holds a member named "..", which "../../.." resolves to, so a missing
    // member cannot be why that row names no file.
    auto deck = make_zip(dir.path, {{"ppt/media/media1.mp3", "abc"}, {"..", "parent"}});
    struct {
        const char* why;
        std::string deck;
        std::optional<std::string> ref;
    } table[] = {
        {"no such deck file", (dir.path / "gone.pptx").string(), "../media/media1.mp3"},
        {"not a zip", (dir.path / "temp").string(), "../media/media1.mp3"},
        {"no sound reference", deck.string(), std::nullopt},
        {"missing member", deck.string(), "../media/media2.mp3"},
        {"outside the archive", deck.string(), "../../../media/media1.mp3"},
        {"a member named ..", deck.string(), "../../.."},
    };
    for (auto& row : table) {
        SCOPED_TRACE(row.why);
        auto st = std::make_shared<ExtractionState>();
        embedded_audio::openfile(row.deck, row.ref, temp.string(), st);
        // 101 marks the end after a failure as well; only the empty filename tells it apart from
        // success.
        EXPECT_EQ(st->pro.load(), 101);
        EXPECT_FALSE(st->filename);
    }
    EXPECT_TRUE(fs::is_empty(temp));
    EXPECT_FALSE(fs::exists(dir.path / "parent"));
}

TEST_F(Openfile, AWriteThatFailsNamesNoFile) {
    auto deck = make_zip(dir.path, {{"ppt/media/media1.mp3", std::string(100000, 'x')}});
    // The temp file's place is taken by a folder, so it cannot be written.
    fs::create_directory(temp / "media1.mp3");
    embedded_audio::openfile(deck.string(), "../media/media1.mp3", temp.string(), state);
    EXPECT_EQ(state->pro.load(), 101);
    EXPECT_FALSE(state->filename);
    // Into /dev/full: opening works, writing does not.
    fs::remove(temp / "media1.mp3");
    fs::create_symlink("/dev/full", temp / "media1.mp3");
    // The first state already stands at 101, so reusing it would prove nothing about this call.
    auto st = std::make_shared<ExtractionState>();
    embedded_audio::openfile(deck.string(), "../media/media1.mp3", temp.string(), st);
    EXPECT_EQ(st->pro.load(), 101);
    EXPECT_FALSE(st->filename);
}

}  // namespace
