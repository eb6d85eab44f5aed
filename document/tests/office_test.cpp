// Decks we save must open in LibreOffice: convert them to PDF and count the pages.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdlib>
#include <map>

#include "internal.h"
#include "pptx/geometry.h"
#include "pptx/pptx.h"
#include "chart_support.h"
#include "sections.h"
#include "support.h"
#include "testing/libreoffice.h"

using namespace testsupport;
using pptx::Inches;

namespace {

int convert(const TempDir& tmp, const std::string& deck) { return libreoffice::pages(SOFFICE, deck, tmp.path); }

// Converts `file` headless into `outdir`; the converted file's path, or "" on failure.
std::string soffice_convert(const TempDir& tmp, const std::string& file, const std::string& format,
                            const fs::path& outdir) {
    return libreoffice::convert(SOFFICE, file, format, outdir, tmp.path);
}

TEST(LibreOffice, OpensNewEditedAndRoundTrippedDecks) {
    TempDir tmp;
    {
        pptx::Presentation p;
        auto s = p.slides().add_slide(p.slide_layouts()[0]);
        s.shapes()[0].set_text("First slide!");
        s.placeholder(1).set_text("This is a placeholder slide created by Vandrel Presentations!");
        p.save(tmp / "new.pptx");
    }
    EXPECT_EQ(convert(tmp, tmp / "new.pptx"), 1);
    {
        pptx::Presentation p(tmp / "new.pptx");
        // The slide count runs 1 from the file, plus one per layout, minus the one deleted below.
        // The expected 11 therefore also relies on the deck having 11 layouts.
        for (std::size_t i = 0; i < p.slide_layouts().size(); ++i) p.slides().add_slide(p.slide_layouts()[i]);
        auto s = p.slides()[1];
        // The table grows both ways and then shrinks: 2 by 3 becomes 3 rows, then 4 columns, then
        // 3 columns again. Index 3 equals the column count at that point, so the new column goes
        // at the far edge.
        auto t = s.shapes().add_table(2, 3, Inches(1), Inches(1), Inches(6), Inches(4)).table();
        t.cell(0, 0).set_text("Zelle");
        t.add_row(1);
        t.add_column(3);
        t.remove_column(0);
        s.shapes().add_textbox(Inches(1), Inches(5), Inches(2), Inches(2)).set_text("Grüße\nzwei");
        for (const char* prst : {"ellipse", "star5", "heart", "cloud"}) s.shapes().add_shape(prst, Inches(8), Inches(1), Inches(1), Inches(1));
        p.delete_slide(p.slides()[3]);
        p.move_slide(p.slides()[0], 5);
        p.save(tmp / "edited.pptx");
        EXPECT_EQ(p.slides().size(), 11u);
    }
    EXPECT_EQ(convert(tmp, tmp / "edited.pptx"), 11);

    auto corpus = corpus_dir();
    // What was checked above on the new and the edited deck still counts when the corpus is
    // missing; the skip leaves out just the round trips.
    if (corpus.empty()) GTEST_SKIP() << "corpus not found";
    for (const char* deck : {"poi-60810.pptx", "pypptx-tbl-cell.pptx", "oxsdk-sldsz-Slide_Size-type-b4iso.pptx"}) {
        if (!fs::exists(corpus / deck)) continue;
        pptx::Presentation p((corpus / deck).string());
        std::size_t n = p.slides().size();
        for (auto& sh : pptx::list_shapes(p.slides()[0]))
            if (sh.has_text_frame())
                for (auto& para : sh.text_frame().paragraphs())
                    for (auto& r : para.runs()) r.get_or_add_rPr();
        p.delete_slide(p.slides()[n - 1]);
        // Takes layout 1, or layout 0 in a deck with a single layout: with size 1, min(1, 0) gives
        // 0.
        p.slides().add_slide(p.slide_layouts()[std::min<std::size_t>(1, p.slide_layouts().size() - 1)]);
        p.slides()[p.slides().size() - 1].shapes().add_textbox(Inches(1), Inches(1), Inches(2), Inches(1)).set_text("added");
        std::string out = tmp / (std::string("rt-") + deck);
        p.save(out);
        int shown = 0;  // hidden slides are left out of the PDF
        for (std::size_t i = 0; i < p.slides().size(); ++i) {
            // A slide without the show attribute is read as shown, so an explicit 0 is what takes
            // it out of the count.
            auto root = p.package().xml(p.slides()[i].part_->part).document_element();
            shown += std::string_view(root.attribute("show").as_string("1")) != "0";
        }
        EXPECT_EQ(convert(tmp, out), shown) << deck;
    }
}

// Sections kept in step with added, moved and deleted slides, in a deck that
// had slides and in one whose every slide had gone.
TEST(LibreOffice, OpensDecksWithSectionsAfterSlideChanges) {
    TempDir tmp;
    const std::string full = tmp / "sections.pptx", emptied = tmp / "emptied.pptx";
    for (const auto& [path, names] : {std::pair{full, std::vector<std::string>{"a", "b", "c", "d"}},
                                      std::pair{emptied, std::vector<std::string>{"a"}}}) {
        pptx::Presentation p;
        for (const auto& n : names) p.slides().add_slide(p.slide_layouts()[1]).set_name(n);
        p.save(path);
    }
    // In this notation a bar parts the sections and a space parts the slides within one, so "a|"
    // is a section holding a followed by an empty section.
    decktest::write_sections(full, "a b|c d");
    decktest::write_sections(emptied, "a|");
    {
        pptx::Presentation p(full);
        // The order goes from a b|c d to a b|c d e, then d a b|c e, then d b|c e a, and ends as
        // d|c e a. A moved slide joins the section of the place it lands in, and index 99 is taken
        // as the end.
        p.slides().add_slide(p.slide_layouts()[1]).set_name("e");
        p.move_slide(p.slides()[3], 0);   // d to the front
        p.move_slide(p.slides()[1], 99);  // a past the end
        p.delete_slide(p.slides()[1]);    // b
        p.save(full);
    }
    {
        pptx::Presentation p(emptied);
        // Deleting the last slide must leave both sections in place, though empty, so that the new
        // slide has one to join; it is expected in the first.
        p.delete_slide(p.slides()[0]);
        p.slides().add_slide(p.slide_layouts()[1]).set_name("new");
        p.save(emptied);
    }
    EXPECT_EQ(decktest::sections(full), "d|c e a");
    EXPECT_EQ(decktest::sections(emptied), "new|");
    EXPECT_EQ(convert(tmp, full), 4);
    EXPECT_EQ(convert(tmp, emptied), 1);
}

// A CSV file as LibreOffice writes it: rows of fields, quotes undone.
std::vector<std::vector<std::string>> read_csv(const std::string& text) {
    // Starts with one open row; a comma or line end closes the field being gathered. Inside quotes
    // both are ordinary characters, so a quoted field may span lines.
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // Two quotes in a row inside a quoted field stand for one, and the extra step of i
            // skips the second. The field "a ""b""" is read as a "b".
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
            else if (c == '"') quoted = false;
            else field += c;
        } else if (c == '"') quoted = true;
        else if (c == ',') rows.back().push_back(field), field.clear();
        else if (c == '\n') {
            // A line end closes the last field and opens a new row at once. Carriage returns
            // outside quotes are dropped, so CRLF and LF files read alike.
            rows.back().push_back(field), field.clear();
            rows.emplace_back();
        } else if (c != '\r') field += c;
    }
    // Text without a final line end still has a field to store, even an empty one after a trailing
    // comma. Text that does end in one leaves an empty row behind, which is dropped: x,y and a
    // newline give a single row.
    if (!field.empty() || !rows.back().empty()) rows.back().push_back(field);
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

using Values = std::vector<std::optional<double>>;

// Compares the stored bits, not the numbers, so 0.0 and -0.0 differ and a NaN equals its own copy.
// A gap matches only a gap, so an absent value is not taken for 0.
bool same_bits(const Values& a, const Values& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].has_value() != b[i].has_value() || (a[i] && std::bit_cast<std::uint64_t>(*a[i]) != std::bit_cast<std::uint64_t>(*b[i])))
            return false;
    return true;
}

// Values with at most 15 significant digits: LibreOffice shows no more.
TEST(LibreOffice, NewChartsKeepTheirDataThroughItAndItReadsTheirWorkbooks) {
    using T = pptx::XL_CHART_TYPE;
    TempDir tmp;
    struct Made {
        T type;
        std::vector<std::string> labels;
    };
    // XY charts hold numbers as x values: LibreOffice turns text x values into
    // 1, 2, 3, ..., so the scatter chart gets numeric labels.
    const std::vector<Made> made{{T::BAR_CLUSTERED, {"North", "South & <East>", "Ünïcode"}},
                                 {T::LINE, {"Q1", "Q2", "Q3"}},
                                 {T::XY_SCATTER, {"0.5", "2", "10"}}};
    // The values cover a negative, a fraction, a gap and a number small enough to be written with
    // an exponent. The same two series go into all three charts.
    const std::vector<std::pair<std::string, Values>> series{{"Sales", {1.5, -2.0, 0.25}}, {"Costs", {3.0, std::nullopt, 1e-05}}};
    {
        pptx::Presentation p;
        for (auto& m : made) {
            pptx::CategoryChartData d;
            for (auto& l : m.labels) d.add_category(l);
            for (auto& [n, v] : series) d.add_series(n, v);
            // One chart goes on each slide in the order of made, so index i finds both a chart and
            // what it should hold in the loops below.
            p.slides().add_slide(p.slide_layouts()[6]).shapes().add_chart(
                m.type, Inches(1), Inches(1), Inches(8), Inches(5), d,
                {"Title " + pptx::chart_name(m.type), std::string("Across"), std::string("Up")});
        }
        p.save(tmp / "charts.pptx");
    }
    // LibreOffice keeps the base name of what it converts, so its charts.pptx needs a folder of
    // its own. Otherwise it would replace ours, which the second half of the test opens again.
    fs::create_directories(tmp.path / "lo");
    std::string back = soffice_convert(tmp, tmp / "charts.pptx", "pptx", tmp.path / "lo");
    ASSERT_FALSE(back.empty()) << "LibreOffice could not convert the deck";
    pptx::Presentation q(back);
    ASSERT_EQ(q.slides().size(), made.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(pptx::chart_name(made[i].type));
        auto chart = chartsupport::only_chart_on(q.slides()[i]);
        EXPECT_EQ(pptx::chart_name(chart.chart_type()), pptx::chart_name(made[i].type));
        EXPECT_EQ(chart.plots()[0].categories(), made[i].labels);
        auto s = chart.series();
        ASSERT_EQ(s.size(), series.size());
        for (std::size_t k = 0; k < s.size(); ++k) {
            EXPECT_EQ(s[k].name(), series[k].first);
            EXPECT_TRUE(same_bits(s[k].values(), series[k].second));
        }
        EXPECT_EQ(chart.title().text(), "Title " + pptx::chart_name(made[i].type));
        EXPECT_EQ(chart.category_axis().axis_title().text(), "Across");
        EXPECT_EQ(chart.value_axis().axis_title().text(), "Up");
    }

    // Each embedded workbook, as LibreOffice reads it, holds the chart's caches.
    pptx::Presentation ours(tmp / "charts.pptx");
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(pptx::chart_name(made[i].type));
        auto chart = chartsupport::only_chart_on(ours.slides()[i]);
        auto& pkg = ours.package();
        // The chart's externalData element carries a relationship id, and looking that up from the
        // chart part leads to the embedded workbook. Its bytes are a whole xlsx file that
        // LibreOffice can open by itself.
        auto ext = pptx::detail::child(chart.node_->x, "externalData");
        auto* wb = pkg.target(chart.node_->part, pptx::detail::rattr(ext, "id").value());
        ASSERT_NE(wb, nullptr);
        std::string xlsx = tmp / ("book" + std::to_string(i) + ".xlsx");
        write_file(xlsx, wb->bytes);
        // 44 and 34 are the character codes of the comma and the double quote, the two marks
        // read_csv takes as separator and quote.
        std::string csv = soffice_convert(tmp, xlsx, "csv:Text - txt - csv (StarCalc):44,34,76,1", tmp.path);  // UTF-8
        ASSERT_FALSE(csv.empty()) << "LibreOffice could not read the workbook";
        auto rows = read_csv(read_file(csv));
        // The sheet has a header row of series names and a first column of labels. Three labels
        // and two series make 4 rows of 3 fields, with the corner field empty.
        ASSERT_EQ(rows.size(), 1 + made[i].labels.size());
        auto s = chart.series();
        ASSERT_EQ(rows[0].size(), 1 + s.size());
        EXPECT_EQ(rows[0][0], "");
        for (std::size_t k = 0; k < s.size(); ++k) EXPECT_EQ(rows[0][1 + k], s[k].name());
        auto labels = chart.plots()[0].categories();
        for (std::size_t r = 0; r < labels.size(); ++r) {
            ASSERT_EQ(rows[r + 1].size(), 1 + s.size()) << "row " << r + 1;
            // The x values of the scatter chart are compared as numbers, since the sheet may spell
            // a number differently from its label. The labels of the other charts are text and
            // must match exactly.
            double x = 0;
            const std::string& cell = rows[r + 1][0];
            bool number = std::from_chars(cell.data(), cell.data() + cell.size(), x).ec == std::errc();
            if (made[i].type == T::XY_SCATTER) EXPECT_TRUE(number && pptx::detail::parse_number(labels[r]) == x) << cell;
            else EXPECT_EQ(cell, labels[r]);
            for (std::size_t k = 0; k < s.size(); ++k) {
                const std::string& v = rows[r + 1][1 + k];
                auto want = s[k].values()[r];
                // A gap in the series has to be an empty cell; a 0 there would be a value nobody
                // entered.
                if (!want) {
                    EXPECT_EQ(v, "") << "row " << r + 1;
                    continue;
                }
                double got = 0;
                // Requiring res.ptr to be at the end rejects a cell that merely begins with a
                // number, such as 1.5abc. Exact equality can be asked for because the values need
                // no more than 15 digits.
                auto res = std::from_chars(v.data(), v.data() + v.size(), got);
                EXPECT_TRUE(res.ec == std::errc() && res.ptr == v.data() + v.size() && got == *want) << v << " != " << *want;
            }
        }
    }
}

int shown_slides(pptx::Presentation& p) {
    int shown = 0;  // hidden slides are left out of the PDF
    for (std::size_t i = 0; i < p.slides().size(); ++i) {
        auto root = p.package().xml(p.slides()[i].part_->part).document_element();
        shown += std::string_view(root.attribute("show").as_string("1")) != "0";
    }
    return shown;
}

// Deleted shapes (with their animations), moved group members and text written
// into shapes that had none.
TEST(LibreOffice, OpensDecksWithDeletedMovedAndRewrittenShapes) {
    auto corpus = corpus_dir();
    if (corpus.empty()) GTEST_SKIP() << "corpus not found";
    TempDir tmp;
    for (const char* deck : {"poi-EmbeddedAudio.pptx", "poi-keyframes.pptx", "poi-54542_cropped_bitmap.pptx", "poi-stress013.pptx"}) {
        if (!fs::exists(corpus / deck)) continue;
        pptx::Presentation p((corpus / deck).string());
        for (std::size_t i = 0; i < p.slides().size(); ++i) {
            // The list is taken once, before anything is deleted, so k keeps naming the same entry
            // while the slide loses shapes. Entries at even positions are deleted; those at odd
            // positions are moved and rewritten.
            auto shapes = pptx::list_shapes(p.slides()[i]);
            for (std::size_t k = 0; k < shapes.size(); ++k) {
                if (k % 2 == 0) {
                    shapes[k].delete_shape();
                } else {
                    try {
                        shapes[k].set_geometry(shapes[k].left() + 9144, shapes[k].top(), shapes[k].width(), shapes[k].height());
                    } catch (const pptx::Error&) {
                        // a shape without a place of its own stays where it is
                    }
                    // This stands outside the try, so a shape that could not be moved still gets
                    // its new text.
                    if (shapes[k].has_text_frame()) shapes[k].text_frame().set_text("one\ntwo");
                }
            }
        }
        std::string out = tmp / (std::string("del-") + deck);
        p.save(out);
        pptx::Presentation back(out);
        EXPECT_EQ(back.slides().size(), p.slides().size()) << deck;
        EXPECT_EQ(convert(tmp, out), shown_slides(p)) << deck;
    }
}

// Text edited line by line in every text shape of real decks: a word
// appended, a line put in, broken and removed, a spacer added.
TEST(LibreOffice, OpensDecksWhoseTextWasEditedLineByLine) {
    auto corpus = corpus_dir();
    if (corpus.empty()) GTEST_SKIP() << "corpus not found";
    TempDir tmp;
    for (const char* deck : {"poi-2411-Performance_Up.pptx", "poi-with_japanese.pptx"}) {
        if (!fs::exists(corpus / deck)) continue;
        // The loop below takes slides off the end while more than 36 are left, and then off the
        // front. A deck of 40 loses its last 4 and then its first 28, which leaves slides 29 to
        // 36.
        pptx::Presentation p((corpus / deck).string());
        // A few slides are enough (the lists of the long deck): converting all takes long.
        while (p.slides().size() > 8) p.delete_slide(p.slides()[p.slides().size() > 36 ? p.slides().size() - 1 : 0]);
        // Keyed by slide and shape position, because the shapes are looked up again in the
        // reopened deck. This relies on list_shapes giving the same order there.
        std::map<std::pair<std::size_t, std::size_t>, std::string> typed;
        for (std::size_t i = 0; i < p.slides().size(); ++i) {
            auto shapes = pptx::list_shapes(p.slides()[i]);
            for (std::size_t k = 0; k < shapes.size(); ++k) {
                if (!shapes[k].has_text_frame()) continue;
                // One line exists from the start, so a shape with empty text still has a lines[0]
                // to edit.
                std::vector<std::string> lines(1);
                for (char c : shapes[k].text()) {
                    if (c == '\n') lines.emplace_back();
                    else lines.back() += c;
                }
                // The lines Alpha, Second, Third become Alpha edited, an empty line, Seco, nd and
                // added. The third line is erased before the second is broken, and the spacer goes
                // in after both so that it does not shift the indexes they use.
                lines[0] += " edited";
                if (lines.size() > 2) lines.erase(lines.begin() + 2);
                if (lines.size() > 1 && lines[1].size() > 4) lines.insert(lines.begin() + 2, lines[1].substr(4)), lines[1].resize(4);
                lines.insert(lines.begin() + 1, "");
                lines.push_back("added");
                std::string text;
                for (std::size_t n = 0; n < lines.size(); ++n) text += (n ? "\n" : "") + lines[n];
                shapes[k].text_frame().set_text(text);
                typed[{i, k}] = text;
            }
        }
        std::string out = tmp / (std::string("text-") + deck);
        p.save(out);
        pptx::Presentation back(out);
        for (auto& [at, text] : typed) EXPECT_EQ(pptx::list_shapes(back.slides()[at.first])[at.second].text(), text) << deck;
        EXPECT_EQ(convert(tmp, out), shown_slides(p)) << deck;
    }
}

// Real decks saved once untouched (every part copied as it lay) and once
// listed (every slide packed afresh) give LibreOffice the pages it gave the
// deck as it came.
TEST(LibreOffice, SavedCorpusDecksKeepTheirPages) {
    auto corpus = corpus_dir();
    if (corpus.empty()) GTEST_SKIP() << "corpus not found";
    TempDir tmp;
    for (const char* deck : {"poi-EmbeddedVideo.pptx", "poi-ca.ubc.cs.people__emhill_presentations_HowWeRefactor.pptx",
                             "oxsdk-audioCdModifiedAndReSaved.pptx"}) {
        if (!fs::exists(corpus / deck)) continue;
        SCOPED_TRACE(deck);
        // The page count of the file as it came is the yardstick. It must be above 0, or failed
        // conversions on both sides could pass as equal.
        const int pages = convert(tmp, (corpus / deck).string());
        ASSERT_GT(pages, 0);
        // The deck is opened afresh for each way of saving, so the untouched save does not see
        // what listing adds.
        for (const bool listed : {false, true}) {
            pptx::Presentation p((corpus / deck).string());
            if (listed)
                for (std::size_t i = 0; i < p.slides().size(); ++i)
                    for (auto& sh : pptx::list_shapes(p.slides()[i]))
                        if (sh.has_text_frame())
                            for (auto& para : sh.text_frame().paragraphs())
                                for (auto& r : para.runs()) r.get_or_add_rPr();
            const std::string out = tmp / ((listed ? "listed-" : "untouched-") + std::string(deck));
            p.save(out);
            EXPECT_EQ(convert(tmp, out), pages) << (listed ? "listed" : "untouched");
        }
    }
}

}  // namespace
