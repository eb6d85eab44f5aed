// Chart helpers for the document layer's tests: decks holding a chart part of
// our choosing, and the check that a chart's references match its workbook.
#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "chart_internal.h"
#include "pptx/pptx.h"
#include "support.h"

namespace chartsupport {

using namespace testsupport;

// Ends without a closing space or bracket, since chart_xml puts the text inside the c:chartSpace
// start tag. The snippets in the tests rely on these three prefixes and declare none of them
// themselves.
inline const char* const CHART_NS =
    "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A chart part around `plot_area` (the plot area's content) and `before_plot`
// (what c:chart holds before it: a title, ...).
inline std::string chart_xml(const std::string& plot_area, const std::string& before_plot = "") {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<c:chartSpace ") + CHART_NS + "><c:chart>" +
           before_plot + "<c:plotArea><c:layout/>" + plot_area + "</c:plotArea></c:chart></c:chartSpace>";
}

// Replaces the member if the archive has one of that name and adds it otherwise. A failed ASSERT
// returns from this helper alone; the calling test records the failure and runs on.
inline void replace_member(const std::string& zip_path, const std::string& name, const std::string& data) {
    int err = 0;
    zip_t* z = zip_open(zip_path.c_str(), 0, &err);
    ASSERT_NE(z, nullptr);
    // The final 0 leaves the buffer with the caller: libzip reads it when zip_close writes the
    // archive, so `data` must stay alive until then.
    zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
    ASSERT_GE(zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE), 0);
    ASSERT_EQ(zip_close(z), 0);
}

// Writes a deck whose one slide holds one chart, the chart part being `xml`.
inline void deck_with_chart(const std::string& path, const std::string& xml) {
    {
        // The scope ends the presentation before replace_member opens the same file. This small
        // bar chart is there to get the slide's frame, the relationships and the part name; its
        // content is thrown away.
        pptx::Presentation p;
        auto s = p.slides().add_slide(p.slide_layouts()[6]);
        pptx::CategoryChartData d;
        d.add_category("a");
        d.add_series("s", std::vector<std::string>{"1"});
        s.shapes().add_chart(pptx::XL_CHART_TYPE::BAR_CLUSTERED, pptx::Inches(1), pptx::Inches(1), pptx::Inches(4),
                             pptx::Inches(3), d, {});
        p.save(path);
    }
    // Relies on the first chart of a new deck being stored as chart1.xml. Just the part's bytes
    // change, so the slide still finds it through the same relationship.
    replace_member(path, "ppt/charts/chart1.xml", xml);
}

// Takes the first chart in shape order on the first slide and throws if there is none. The tests
// keep the presentation alive for as long as they use the chart.
inline pptx::Chart only_chart(pptx::Presentation& p) {
    for (auto& s : p.slides()[0].shapes().all())
        if (s.has_chart()) return s.chart();
    throw pptx::Error("no chart on the first slide");
}

// Every member of a zip held in memory.
inline std::map<std::string, std::string> zip_members_of(const std::string& bytes) {
    std::map<std::string, std::string> out;
    zip_error_t e;
    zip_error_init(&e);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &e);
    zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY, &e) : nullptr;
    if (!z) {
        // An opened archive owns its source and frees it itself, so the source is released by hand
        // only when opening failed. The result is then an empty map.
        if (src) zip_source_free(src);
        return out;
    }
    for (zip_int64_t i = 0, n = zip_get_num_entries(z, 0); i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(z, i, 0, &st);
        std::string data(st.size, '\0');
        if (zip_file_t* f = zip_fopen_index(z, i, 0)) {
            zip_fread(f, data.data(), st.size);
            zip_fclose(f);
        }
        out[st.name] = data;
    }
    // Closes the archive without writing and frees the source with it.
    zip_discard(z);
    return out;
}

// One cell of the embedded sheet: text, number, or nothing.
struct SheetValue {
    bool text = false;
    std::string s;
    std::optional<double> n;
    // A cell holding an empty text is not empty here, because `text` is set;
    // expect_workbook_matches therefore tests for that case separately.
    bool empty() const { return !text && !n; }
};

// Resolves shared strings, so the caller gets texts instead of indices. Keys are plain names such
// as B2, the form cell_name produces.
inline std::map<std::string, SheetValue> sheet_cells(const std::string& xlsx) {
    auto m = zip_members_of(xlsx);
    std::vector<std::string> shared;
    pugi::xml_document sst;
    // By default pugixml drops text that is only white space; the extra flag keeps a label made of
    // spaces.
    sst.load_string(m["xl/sharedStrings.xml"].c_str(), pugi::parse_default | pugi::parse_ws_pcdata);
    for (auto si : sst.document_element().children("si")) {
        std::string s;
        // One entry may be split into several text runs. They are joined, and each entry is pushed
        // even when empty, because cells refer to entries by position.
        for (auto t : si.select_nodes(".//t")) s += t.node().text().get();
        shared.push_back(s);
    }
    std::map<std::string, SheetValue> cells;
    pugi::xml_document d;
    d.load_string(m["xl/worksheets/sheet1.xml"].c_str());
    for (auto row : d.document_element().child("sheetData").children("row"))
        for (auto c : row.children("c")) {
            SheetValue v;
            std::string t = c.attribute("t").value(), text = c.child("v").text().get();
            if (t == "s") v.text = true, v.s = shared.at(std::stoul(text));
            else if (t.empty() || t == "n") {
                double x = 0;
                // from_chars ignores the locale and rounds to the nearest double, which the later
                // comparison by bits depends on.
                std::from_chars(text.data(), text.data() + text.size(), x);
                v.n = x;
            } else
                ADD_FAILURE() << "cell " << c.attribute("r").value() << " is of type " << t;
            cells[c.attribute("r").value()] = v;
        }
    return cells;
}

struct CellRef {
    std::size_t col, row;  // 0-based
};

// Expects capital letters followed by a row of at least 1, with or without dollar signs.
inline CellRef parse_cell(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '$'), s.end());
    CellRef r{0, 0};
    std::size_t i = 0, col = 0;
    // Letters are digits from 1 to 26. For $AE$3: A gives 1, E gives 1 * 26 + 5 = 31, so the
    // 0-based column is 30 and the row is 2.
    for (; i < s.size() && std::isalpha(static_cast<unsigned char>(s[i])); ++i) col = col * 26 + (s[i] - 'A' + 1);
    r.col = col - 1;
    r.row = std::stoul(s.substr(i)) - 1;
    return r;
}

inline std::string cell_name(std::size_t col, std::size_t row) {
    std::string s;
    // Undoes parse_cell. Subtracting 1 first is needed because there is no zero digit: column 30
    // starts at n = 31, gives E (30 % 26 = 4), then n = 1 gives A, hence AE.
    for (std::size_t n = col + 1; n; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
    return s + std::to_string(row + 1);
}

// The cells a formula such as Sheet1!$B$2:$B$5 names, column by column.
inline std::vector<std::vector<std::string>> formula_cells(const std::string& f) {
    auto bang = f.find('!');
    EXPECT_NE(bang, std::string::npos) << f;
    EXPECT_EQ(f.substr(0, bang), "Sheet1") << f;
    std::string range = f.substr(bang + 1);
    auto colon = range.find(':');
    // A single cell has no colon and counts as a range that starts and ends there.
    CellRef a = parse_cell(range.substr(0, colon)), b = colon == std::string::npos ? a : parse_cell(range.substr(colon + 1));
    EXPECT_LE(a.row, b.row) << "inverted range " << f;
    EXPECT_LE(a.col, b.col) << "inverted range " << f;
    std::vector<std::vector<std::string>> cols;
    for (std::size_t c = a.col; c <= b.col; ++c) {
        cols.emplace_back();
        for (std::size_t r = a.row; r <= b.row; ++r) cols.back().push_back(cell_name(c, r));
    }
    return cols;
}

// Each reference of the chart points at cells of its embedded workbook that
// hold exactly what the chart's cache holds: texts as texts, numbers bit for bit.
inline void expect_workbook_matches(pptx::Presentation& p, const pptx::Chart& chart) {
    using namespace pptx::detail;
    Package& pkg = p.package();
    Part* part = chart.node_->part;
    auto ext = child(chart.node_->x, "externalData");
    ASSERT_TRUE(ext) << "no workbook";
    Part* wb = pkg.target(part, rattr(ext, "id").value());
    ASSERT_NE(wb, nullptr) << "the workbook part is missing";
    auto cells = sheet_cells(wb->bytes);
    // Matching by local name finds the formulas whichever namespace the chart uses, so Strict
    // charts are checked too.
    for (auto fn : chart.node_->x.select_nodes(".//*[local-name()='f']")) {
        auto f = fn.node();
        auto ref = f.parent();
        auto cache = ref.find_child([](pugi::xml_node c) {
            auto l = local(c);
            return l == "strCache" || l == "numCache" || l == "multiLvlStrCache";
        });
        ASSERT_TRUE(cache) << "a reference without a cache";
        auto cols = formula_cells(text_of(f));
        bool numeric = local(cache) == "numCache";
        std::vector<pugi::xml_node> levels;
        if (local(cache) == "multiLvlStrCache")
            for (auto l : children(cache, "lvl")) levels.insert(levels.begin(), l);  // outermost first, as the columns
        else
            levels.push_back(cache);
        ASSERT_EQ(cols.size(), levels.size()) << text_of(f);
        for (std::size_t c = 0; c < cols.size(); ++c) {
            // Keyed by index, because a cache leaves out the points that have no value.
            std::map<std::size_t, std::string> pts;
            for (auto pt : children(levels[c], "pt")) pts[pt.attribute("idx").as_uint()] = text_of(child(pt, "v"));
            for (std::size_t i = 0; i < cols[c].size(); ++i) {
                // A cell missing from the sheet is created here as an empty SheetValue, so it
                // counts as a gap.
                const SheetValue& cell = cells[cols[c][i]];
                auto it = pts.find(i);
                if (it == pts.end()) {
                    EXPECT_TRUE(cell.empty() || (cell.text && cell.s.empty())) << cols[c][i] << " holds a value the chart lacks";
                } else if (numeric) {
                    double want = 0;
                    std::from_chars(it->second.data(), it->second.data() + it->second.size(), want);
                    ASSERT_TRUE(cell.n.has_value()) << cols[c][i] << " is not a number cell";
                    // Comparing bits also tells 0.0 from -0.0, which == does not.
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(*cell.n), std::bit_cast<std::uint64_t>(want)) << cols[c][i];
                } else {
                    EXPECT_TRUE(cell.text) << cols[c][i] << " is not a text cell";
                    EXPECT_EQ(cell.s, it->second) << cols[c][i];
                }
            }
        }
    }
}

}  // namespace chartsupport
