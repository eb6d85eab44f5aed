// The workbook embedded beside a chart: one sheet holding the chart's data.
#include <stdlib.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "chart_workbook.h"

namespace pptx::detail {

namespace fs = std::filesystem;

namespace {

// Owns a uniquely named folder for the life of one workbook_bytes call. The destructor removes it
// with everything inside on return and on a thrown Error alike, and the error_code overload keeps
// a failed removal from throwing during unwinding.
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string tmpl = (fs::temp_directory_path() / "vpchart-XXXXXX").string();
        // mkdtemp overwrites the trailing XXXXXX in place, so it needs a writable, NUL-terminated
        // copy of the template.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!::mkdtemp(buf.data())) throw Error("The chart's workbook cannot be written: no temporary folder.");
        path = buf.data();
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

[[noreturn]] void fail(const std::string& why) { throw Error("The chart's workbook cannot be written: " + why); }

// libxlsxwriter prints numbers with 16 significant digits; a double may need
// 17 to read back the same, so the sheet's number cells get their exact text.
void write_exact_numbers(const std::string& file, const std::map<std::string, double>& numbers) {
    if (numbers.empty()) return;
    int err = 0;
    zip_t* z = zip_open(file.c_str(), 0, &err);
    if (!z) fail("it does not read back");
    const char* member = "xl/worksheets/sheet1.xml";
    zip_stat_t st;
    zip_stat_init(&st);
    zip_file_t* f = zip_stat(z, member, 0, &st) == 0 ? zip_fopen(z, member, 0) : nullptr;
    if (!f) {
        zip_discard(z);
        fail("its sheet is missing");
    }
    std::string xml(st.size, '\0');
    // A short or failed read gives a count other than st.size and is treated like XML that does
    // not parse.
    zip_int64_t got = zip_fread(f, xml.data(), st.size);
    zip_fclose(f);
    pugi::xml_document d;
    if (got != static_cast<zip_int64_t>(st.size) || !d.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_declaration)) {
        zip_discard(z);
        fail("its sheet does not read back");
    }
    for (auto row : child(d.document_element(), "sheetData").children())
        for (auto c : row.children()) {
            auto it = numbers.find(c.attribute("r").value());
            if (it == numbers.end()) continue;
            auto v = c.child("v");
            v.text().set(number_text(it->second).c_str());
        }
    // parse_declaration above kept the sheet's own XML declaration as a node, which save writes
    // back; format_no_declaration only stops a default one from being added.
    std::ostringstream out;
    d.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    std::string fixed = out.str();
    // The last argument 0 leaves the buffer with the caller, and libzip reads it only in
    // zip_close, so `fixed` must live until then.
    zip_source_t* src = zip_source_buffer(z, fixed.data(), fixed.size(), 0);
    zip_int64_t idx = zip_name_locate(z, member, 0);
    if (!src || idx < 0 || zip_file_replace(z, static_cast<zip_uint64_t>(idx), src, 0) != 0) {
        // zip_file_replace takes over the source only when it succeeds; after a failure it still
        // has to be freed here.
        if (src) zip_source_free(src);
        zip_discard(z);
        fail("its sheet cannot be replaced");
    }
    // A failed zip_close leaves the archive open, so it is discarded to release it.
    if (zip_close(z) != 0) {
        zip_discard(z);
        fail("it cannot be closed");
    }
}

}  // namespace

std::string column_name(std::size_t col) {
    std::string s;
    // Counts in base 26 without a zero digit, which is why 1 is taken off before each step. Column
    // 25 gives n = 26 and so "Z"; column 26 gives n = 27, first 'A' with n = 1 left, then another
    // 'A', so "AA".
    for (std::size_t n = col + 1; n; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
    return s;
}

// Builds the file on disk with libxlsxwriter, rewrites its number cells with their exact text and
// reads the result back. The size checks come first because the casts to lxw_row_t and lxw_col_t
// below would cut off larger indexes.
std::string workbook_bytes(const Grid& rows) {
    if (rows.size() > LXW_ROW_MAX) fail("the chart has more categories than a sheet has rows.");
    for (auto& r : rows)
        if (r.size() > LXW_COL_MAX) fail("the chart has more series than a sheet has columns.");
    TempFolder tmp;
    std::string file = (tmp.path / "chart.xlsx").string();
    lxw_workbook* wb = workbook_new(file.c_str());
    if (!wb) fail("out of memory");
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    lxw_error bad = ws ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    std::map<std::string, double> numbers;
    for (std::size_t r = 0; r < rows.size() && !bad; ++r)
        for (std::size_t c = 0; c < rows[r].size() && !bad; ++c) {
            auto row = static_cast<lxw_row_t>(r);
            auto col = static_cast<lxw_col_t>(c);
            if (auto* t = std::get_if<std::string>(&rows[r][c])) {
                // Empty text is skipped, so the cell stays blank just as for monostate.
                if (!t->empty()) bad = worksheet_write_string(ws, row, col, t->c_str(), nullptr);
            } else if (auto* v = std::get_if<double>(&rows[r][c])) {
                bad = worksheet_write_number(ws, row, col, *v, nullptr);
                // Keyed by the reference the sheet XML carries in its `r` attribute: r = 1, c = 1
                // is stored under "B2".
                numbers[column_name(c) + std::to_string(r + 1)] = *v;
            }
        }
    // Closing both writes the file and frees the workbook, so it runs after a failed cell too. The
    // cell's error is reported first, since it came earlier.
    lxw_error closed = workbook_close(wb);
    if (bad == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) fail("a label or series name is longer than a cell can hold.");
    if (bad) fail(lxw_strerror(bad));
    if (closed) fail(lxw_strerror(closed));
    write_exact_numbers(file, numbers);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    if (!in && !in.eof()) fail("it does not read back");
    return ss.str();
}

}  // namespace pptx::detail
