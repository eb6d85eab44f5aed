/*
 * Prepares the folder and settings the program runs on, and opens a deck on a worker thread so
 * that the wait overlaps with other start-up work. A deck begun by open_ahead waits in one
 * file-wide slot until open_presentation takes it. The settings steps meet in the global g:
 * choose_temp_folder may change g.temppath, so it has to run before settings_path builds a path
 * from it.
 */
#include "shell/startup.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <vector>

#include "appstate/appstate.h"
#include "pptx/pptx.h"
#include "shell/helpers.h"

namespace fs = std::filesystem;

namespace startup {

namespace {

// The slot has no lock. The worker captures its own copy of the path and never touches the slot,
// so only calls to open_ahead and open_presentation must not overlap.
struct Ahead {
    std::string path;
    std::future<std::shared_ptr<pptx::Presentation>> deck;
};
Ahead ahead;

}  // namespace

void open_ahead(const std::string& path) {
    if (!is_valid_utf8(path)) return;  // the editor refuses such a path before it opens anything
    ahead.path = path;
    // The async policy forces a thread of its own; an exception from opening is kept in the future
    // and comes out of get() in open_presentation.
    ahead.deck = std::async(std::launch::async, [path] { return std::make_shared<pptx::Presentation>(path); });
}

std::shared_ptr<pptx::Presentation> open_presentation(const std::string& path) {
    if (ahead.deck.valid()) {
        // Moving the future out leaves the slot invalid, so a second request for the same path
        // opens the file afresh.
        auto deck = std::move(ahead.deck);
        if (ahead.path == path) return deck.get();
        // Another file after all: the one opened ahead goes (once it is open).
    }
    return std::make_shared<pptx::Presentation>(path);
}

void choose_temp_folder() {
    std::error_code ec;
    if (fs::exists(fs::path("temp"), ec)) {
        g.portable = 1;
        g.temppath = "temp";
    } else {
        g.portable = 0;
        // Only the folder's last level is made at start-up; our own default
        // may lack its parents on a first run.
        if (g.temppath == default_temp_folder()) make_default_temp_parents();
    }
}

void make_temp_folder(const std::string& folder) {
    std::error_code ec;
    if (!fs::exists(folder, ec)) fs::create_directory(folder, ec);
}

std::string settings_path() { return (fs::path(g.temppath) / "settings.dat").string(); }

bool parse_number(const std::string& text, double& out) {
    const char* ws = " \t\n\r\v\f";
    size_t b = text.find_first_not_of(ws);
    if (b == std::string::npos) return false;
    size_t e = text.find_last_not_of(ws);
    std::string_view s(text.data() + b, e - b + 1);
    // from_chars takes a minus but no plus, so one plus is stripped here; without the second check
    // "+-5" would pass as -5.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '-' || s.front() == '+')) return false;
    }
    double v = 0;
    auto [ptr, err] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (err != std::errc() || ptr != s.data() + s.size()) return false;
    // from_chars also reads "inf" and "nan". `out` is written only after this last check, so a
    // failed parse keeps the caller's value.
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

void read_settings(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) return;
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad() || !is_valid_utf8(content)) return;
        std::vector<std::string> fields;
        size_t start = 0;
        // "True|0.5" splits into "True" and "0.5". Even an empty file yields one empty field, so
        // fields[0] exists.
        for (;;) {
            size_t bar = content.find('|', start);
            fields.push_back(content.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        g.summary = fields[0] != "False";
        double v;
        if (fields.size() > 1 && parse_number(fields[1], v)) g.volume.store(v);
    } catch (...) {
    }
}

void write_settings(const std::string& path) {
    try {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out) return;
        std::vector<MakeItem> items{std::string(g.summary ? "True" : "False"), std::string("|"),
                                    float_text(g.volume.load())};
        Bytes content = make(items);
        out.write(content.data.data(), static_cast<std::streamsize>(content.data.size()));
    } catch (...) {
    }
}

void empty_folder(const std::string& folder) {
    std::error_code ec;
    std::vector<fs::path> entries;
    // Paths are collected first because deleting during the walk leaves it unspecified what the
    // iterator still sees. A listing error deletes nothing.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    if (ec) return;
    for (const fs::path& p : entries) {
        std::error_code e2;
        // Only files go; removing an empty sub-folder is not ours to do.
        if (fs::symlink_status(p, e2).type() == fs::file_type::directory) continue;
        // symlink_status does not follow links, so a link to a folder is removed as a link and its
        // target stays.
        fs::remove(p, e2);
    }
}

}  // namespace startup
