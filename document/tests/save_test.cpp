// What a save writes, read back through libzip: members nobody changed as the
// source archive held them, changed ones whole, the same archive whatever the
// number of threads, and the zip64 form where the counts or sizes need it.
#include <gtest/gtest.h>

#include <ctime>

#include "internal.h"
#include "pptx/geometry.h"
#include "pptx/pptx.h"
#include "support.h"
#include "zip_archive.h"

using namespace testsupport;

namespace {

// A member as the archive stores it.
struct Stored {
    // Equality is member by member over these fields, compressed bytes included, so two archives
    // compare equal only if their packed data agrees as well as the content.
    std::string name;
    std::uint16_t method;
    std::uint32_t crc;
    std::uint64_t size;
    std::string bytes;  // compressed as they lie in the archive
    friend bool operator==(const Stored&, const Stored&) = default;
};

// `consistent`: libzip checks every local header against the directory
// (some decks of the corpus do not pass that; what we write must).
std::vector<Stored> stored_members(const std::string& path, bool consistent = true) {
    std::vector<Stored> out;
    int err = 0;
    // With ZIP_CHECKCONS an inconsistent archive does not open at all and comes back as an empty
    // list, just as a missing file does. A caller has to check the count for such a failure to
    // show.
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY | (consistent ? ZIP_CHECKCONS : 0), &err);
    if (!z) return out;
    for (zip_int64_t i = 0, n = zip_get_num_entries(z, 0); i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(z, i, 0, &st);
        Stored m{st.name, st.comp_method, st.crc, st.size, std::string(st.comp_size, '\0')};
        // ZIP_FL_COMPRESSED hands out the raw data without inflating it, which is why the buffer
        // is sized by comp_size. This tells a copied member from one packed again to the same
        // content.
        if (zip_file_t* f = zip_fopen_index(z, i, ZIP_FL_COMPRESSED)) {
            zip_fread(f, m.bytes.data(), m.bytes.size());
            zip_fclose(f);
        }
        // Folder entries, whose names end in a slash, are left out, so counts and positions in the
        // result are those of real files only.
        if (!m.name.empty() && m.name.back() != '/') out.push_back(std::move(m));
    }
    zip_discard(z);
    return out;
}

// The pointer leads into the vector, so it holds only while that vector lives unchanged. Of two
// members with one name the first is found.
const Stored* find(const std::vector<Stored>& v, const std::string& name) {
    for (const Stored& m : v)
        if (m.name == name) return &m;
    return nullptr;
}

// Adds run properties to every run of every slide, as listing the elements does.
void list_every_slide(pptx::Presentation& p) {
    for (std::size_t i = 0; i < p.slides().size(); ++i)
        for (auto& s : pptx::list_shapes(p.slides()[i]))
            if (s.has_text_frame())
                for (auto& para : s.text_frame().paragraphs())
                    for (auto& r : para.runs()) r.get_or_add_rPr();
}

// With no corpus folder the list is empty and the suite below gets no tests, so a checkout without
// the corpus still passes.
std::vector<std::string> corpus_decks() {
    std::vector<std::string> v;
    const fs::path dir = corpus_dir();
    if (dir.empty()) return v;
    for (auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        // A regular file put into the folder becomes a test deck of its own unless it is README.md
        // or its name holds one of these two words.
        if (e.is_regular_file() && n != "README.md" && n.find("clusterfuzz") == std::string::npos &&
            n.find("protected") == std::string::npos)
            v.push_back(n);
    }
    // The order of a directory iterator is unspecified; sorting keeps the order of the tests the
    // same on each machine.
    std::sort(v.begin(), v.end());
    return v;
}

// googletest builds a new fixture for each test and deck, so each has its own temp folder and an
// out.pptx left by one cannot be read by another.
class CorpusSave : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { path = (corpus_dir() / GetParam()).string(); }
    std::string path;
    TempDir tmp;
};

TEST_P(CorpusSave, UntouchedMembersKeepTheirStoredBytesAndTheChangedOneReadsBack) {
    pptx::Presentation p(path);
    if (p.slides().size() == 0) GTEST_SKIP() << "no slides";
    auto slide = p.slides()[0];
    slide.set_name("Renamed for the test");
    // The name of the slide's member in the archive, kept to exempt that one from the comparison
    // of stored bytes.
    const std::string changed = slide.part_->part->name;
    p.save(tmp / "out.pptx");

    // The source is read without the consistency check and the output with it. If the output fails
    // the check its list is empty, and the count assertion stops the test.
    const auto before = stored_members(path, false), after = stored_members(tmp / "out.pptx");
    ASSERT_EQ(after.size(), before.size());
    for (const Stored& m : before) {
        SCOPED_TRACE(m.name);
        const Stored* saved = find(after, m.name);
        ASSERT_NE(saved, nullptr);
        // The renamed slide must be present, but its stored bytes are expected to differ; its
        // content is checked after the loop.
        if (m.name == changed) continue;
        EXPECT_EQ(saved->method, m.method);
        EXPECT_EQ(saved->crc, m.crc);
        EXPECT_EQ(saved->size, m.size);
        // Compared as a bool because EXPECT_EQ would print both binary buffers on a mismatch.
        EXPECT_TRUE(saved->bytes == m.bytes) << "stored bytes differ";
    }
    // The changed member is checked twice: what libzip unpacks must equal the bytes the part holds
    // in memory, and a deck opened afresh must show the new name.
    const std::string back = zip_members(tmp / "out.pptx")[changed];
    EXPECT_EQ(back, slide.part_->part->bytes);
    EXPECT_EQ(pptx::Presentation(tmp / "out.pptx").slides()[0].name(), "Renamed for the test");
}

TEST_P(CorpusSave, OneThreadAndManyWriteTheSameArchive) {
    std::vector<std::vector<Stored>> saved;
    for (unsigned threads : {1u, 8u}) {
        // The deck is loaded anew for each thread count, so both saves start from the same state
        // and the edits of the first do not reach the second.
        pptx::Presentation p(path);
        list_every_slide(p);
        p.slides().add_slide(p.slide_layouts()[0]);
        const std::string out = tmp / ("out" + std::to_string(threads) + ".pptx");
        p.package().save(out, threads);
        saved.push_back(stored_members(out));
    }
    // Two archives that both failed to open would be two equal empty lists; this rules that out.
    // The comparison after it also covers the order of the members.
    ASSERT_FALSE(saved[0].empty());
    EXPECT_TRUE(saved[0] == saved[1]);
}

// Our reader sees every member as libzip does.
TEST_P(CorpusSave, DirectoryReadsAsLibzipReadsIt) {
    const std::string bytes = read_file(path);
    const auto ours = pptx::detail::zip_directory(bytes);
    const auto theirs = stored_members(path, false);
    // Counts the members that are not folders, since stored_members has dropped those. With "a/"
    // and "a/x" in our list, "a/x" is paired with theirs[0].
    std::size_t k = 0;
    for (const auto& m : ours) {
        if (m.name.back() == '/') continue;
        // Guards the index when our reader finds more members than libzip; the check after the
        // loop catches the opposite case.
        ASSERT_LT(k, theirs.size());
        const Stored& t = theirs[k++];
        EXPECT_EQ(m.name, t.name);
        EXPECT_EQ(m.method, t.method) << m.name;
        EXPECT_EQ(m.crc, t.crc) << m.name;
        EXPECT_EQ(m.size, t.size) << m.name;
        std::string_view data;
        ASSERT_TRUE(pptx::detail::stored_data(bytes, m, data)) << m.name;
        EXPECT_TRUE(data == t.bytes) << m.name;
    }
    EXPECT_EQ(k, theirs.size());
}

INSTANTIATE_TEST_SUITE_P(Decks, CorpusSave, ::testing::ValuesIn(corpus_decks()), [](const auto& info) {
    // googletest accepts only letters, digits and underscores here and wants each name once:
    // "a-b.pptx" becomes "a_b_pptx", and a second deck called "a_b.pptx" would clash with it.
    std::string n = info.param;
    for (auto& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

// Counts and sizes past the 32-bit and 16-bit fields take the zip64 form;
// lowered limits make small archives take it too.
TEST(ZipWriter, EveryFormReadsBackThroughLibzip) {
    std::string noise(400, '\0');  // deflates to more than it was
    // The fixed seed makes the same noise on each run, so a failure can be repeated.
    std::mt19937 rng(3);
    for (char& c : noise) c = static_cast<char>(rng());
    // The order matters: the method checks below take index 1 for the picture and index 2 for the
    // slide, and our directory is compared position by position.
    const std::vector<std::pair<std::string, std::string>> content{
        {"[Content_Types].xml", "<Types/>"},
        {"ppt/media/image1.png", std::string(300, '\x89')},
        {"ppt/slides/slide1.xml", std::string(5000, 'x') + "<p:sld/>"},
        {"ppt/empty.bin", ""},
        {"ppt/Übersicht/Folie 1.xml", "<ä/>"},
        {"ppt/embeddings/noise.bin", noise},
    };
    // The first pass runs with the default limits, the second with lowered ones. Six members are
    // past a count of 3, so the count alone calls for zip64 without tens of thousands of members.
    for (const pptx::detail::ZipLimits limits : {pptx::detail::ZipLimits{}, pptx::detail::ZipLimits{100, 3}}) {
        SCOPED_TRACE(limits.count == 3 ? "zip64" : "plain");
        std::string archive;
        std::vector<pptx::detail::Packed> packed;
        for (const auto& [name, data] : content) packed.push_back(pptx::detail::pack(data, name.ends_with(".png")));
        {
            // tm_year counts from 1900 and tm_mon from 0, so this is 29 February 2024, 13:07:58. A
            // fixed time keeps the archive independent of the clock.
            std::tm when{};
            when.tm_year = 124, when.tm_mon = 1, when.tm_mday = 29, when.tm_hour = 13, when.tm_min = 7, when.tm_sec = 58;
            // The writer hands its output to this callback piece by piece. It holds a reference to
            // archive, which is therefore declared outside the block and outlives the writer.
            pptx::detail::ZipWriter zip([&](const void* d, std::size_t n) { archive.append(static_cast<const char*>(d), n); },
                                        when, limits);
            // The size passed is that of the unpacked content in either case. The data is the
            // packed form only where deflated is set; otherwise the original bytes go in as they
            // are.
            for (std::size_t i = 0; i < content.size(); ++i)
                zip.add(content[i].first, packed[i], content[i].second.size(),
                        packed[i].deflated ? std::string_view(packed[i].data) : std::string_view(content[i].second));
            // The directory of a zip follows its members, so this comes after the last add and
            // before anything reads the archive.
            zip.finish();
        }
        TempDir tmp;
        write_file(tmp.path / "a.zip", archive);
        const auto members = zip_members(tmp / "a.zip");
        ASSERT_EQ(members.size(), content.size());
        for (const auto& [name, data] : content) EXPECT_EQ(members.at(name), data) << name;
        const auto stored = stored_members(tmp / "a.zip");
        ASSERT_EQ(stored.size(), content.size()) << "libzip's consistency check";
        EXPECT_EQ(stored[1].method, ZIP_CM_STORE);
        EXPECT_EQ(stored[2].method, ZIP_CM_DEFLATE);

        const auto ours = pptx::detail::zip_directory(archive);
        ASSERT_EQ(ours.size(), content.size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].name, content[i].first);
            EXPECT_EQ(ours[i].size, content[i].second.size());
            EXPECT_EQ(ours[i].crc, packed[i].crc);
        }
    }
}

// Unpacking takes exactly the size the directory gives; a stream that ends
// before its stored bytes do is read as libzip reads it, and what is left of
// its input is nothing to the next member unpacked with the same stream.
TEST(ZipCodec, InflatesExactlyAndLeavesNothingBehind) {
    std::string content;
    for (int i = 0; i < 500; ++i) content += "<a:t>run " + std::to_string(i) + "</a:t>";
    const std::string deflated = pptx::detail::pack(content, false).data;
    // `size` is the length of the output buffer, which is how inflate_exactly learns the expected
    // size; `whole` is the result it should return.
    struct Case {
        const char* what;
        std::string stored;
        std::size_t size;
        bool whole;
    };
    // One byte too few or too many in the buffer must both fail, while 4096 stray bytes after a
    // complete stream must not, since the content is whole by then.
    const std::vector<Case> cases{
        {"exact", deflated, content.size(), true},
        {"cut short", deflated.substr(0, deflated.size() / 2), content.size(), false},
        {"longer than said", deflated, content.size() - 1, false},
        {"shorter than said", deflated, content.size() + 1, false},
        {"bytes after the stream", deflated + std::string(4096, '\x5A'), content.size(), true},
        {"no stream", std::string(64, '\xFF'), content.size(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // On the heap, so that a stream still pointing at its leftover input would be reading
            // freed memory when the next member is unpacked.
            auto stored = std::make_unique<std::string>(c.stored);  // gone before the next member
            std::string out(c.size, '\0');
            EXPECT_EQ(pptx::detail::inflate_exactly(*stored, out), c.whole);
            if (c.whole) EXPECT_EQ(out, content);
        }
        std::string next(content.size(), '\0');
        // An intact member follows each case, failed ones included, and must come out right
        // whatever state the case before it left.
        EXPECT_TRUE(pptx::detail::inflate_exactly(deflated, next)) << "after a member that was " << c.what;
        EXPECT_EQ(next, content);
    }
}

// A name without the UTF-8 flag that is not UTF-8 is in the PC code page, as
// libzip reads it.
TEST(ZipReader, NamesWithoutTheUtf8FlagReadAsLibzipReadsThem) {
    TempDir tmp;
    write_zip(tmp / "a.zip", {{"caf_.xml", "<a/>"}, {"plain.xml", "<b/>"}});
    std::string bytes = read_file(tmp.path / "a.zip");
    // The name stands in both the local header and the directory, so each occurrence is patched,
    // or the two would disagree and the consistency check would fail. The length stays the same
    // and the CRC covers only the data, so nothing else needs adjusting. Byte 0x82 is é in code
    // page 437, C3 A9 in UTF-8.
    for (std::size_t at = bytes.find("caf_"); at != std::string::npos; at = bytes.find("caf_", at + 1)) bytes[at + 3] = '\x82';
    write_file(tmp.path / "a.zip", bytes);
    const auto theirs = stored_members(tmp / "a.zip");
    const auto ours = pptx::detail::zip_directory(bytes);
    ASSERT_EQ(theirs.size(), 2u);
    ASSERT_EQ(ours.size(), 2u);
    EXPECT_EQ(theirs[0].name, "caf\xC3\xA9.xml");
    EXPECT_EQ(ours[0].name, theirs[0].name);
    EXPECT_EQ(ours[1].name, "plain.xml");
}

// A member in a method the writer does not keep is packed afresh.
TEST(Saving, AMemberInAnotherMethodIsDeflatedAfresh) {
    // The second argument asks about compressing; a libzip built without bzip2 can make no input
    // for this test.
    if (!zip_compression_method_supported(ZIP_CM_BZIP2, 1)) GTEST_SKIP() << "libzip here writes no bzip2";
    TempDir tmp;
    {
        pptx::Presentation p;
        p.slides().add_slide(p.slide_layouts()[0]).shapes()[0].set_text("in bzip2");
        p.save(tmp / "deflated.pptx");
    }
    const auto members = zip_members(tmp / "deflated.pptx");
    {
        int err = 0;
        zip_t* z = zip_open((tmp / "bzip2.pptx").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        for (auto& [name, data] : members) {
            // The last argument 0 leaves the buffer with the caller. libzip reads it only in
            // zip_close, so members must stay alive and unchanged until then.
            zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
            const zip_int64_t i = zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8);
            zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_BZIP2, 0);
        }
        // Compressing and writing happen in this call, so its result tells whether there is an
        // archive to test.
        ASSERT_EQ(zip_close(z), 0);
    }
    pptx::Presentation q(tmp / "bzip2.pptx");
    EXPECT_EQ(q.slides()[0].shapes()[0].text(), "in bzip2");
    q.save(tmp / "again.pptx");
    for (const Stored& m : stored_members(tmp / "again.pptx")) EXPECT_EQ(m.method, ZIP_CM_DEFLATE) << m.name;
    EXPECT_EQ(zip_members(tmp / "again.pptx"), members);
}

// The second save of an unchanged deck copies every member of the first.
TEST(Saving, ASecondSaveCopiesWhatTheFirstWrote) {
    TempDir tmp;
    pptx::Presentation p;
    for (int i = 0; i < 3; ++i) p.slides().add_slide(p.slide_layouts()[1]).shapes()[0].set_text("Slide " + std::to_string(i));
    p.save(tmp / "first.pptx");
    // The only edit between the two saves, so one slide's member may differ and no other.
    p.slides()[1].set_name("only this one");
    p.save(tmp / "second.pptx");
    const auto first = stored_members(tmp / "first.pptx"), second = stored_members(tmp / "second.pptx");
    ASSERT_EQ(first.size(), second.size());
    const std::string changed = p.slides()[1].part_->part->name;
    // Members are paired by index, so the second save has to keep their order too. The changed
    // slide must have another CRC, which shows that the edit reached the file.
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].name, second[i].name);
        if (first[i].name != changed) EXPECT_TRUE(first[i] == second[i]) << first[i].name;
        else EXPECT_NE(first[i].crc, second[i].crc);
    }
}

}  // namespace
